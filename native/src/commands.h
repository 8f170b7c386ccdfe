#pragma once

#include "command_table.h"
#include "shell/app.h"

namespace zarevo {

// The command table with the bodies this build has, as the shell's command handler.
shell::CommandHandler command_handler(const CommandTable& table);
void fill_core_commands(CommandTable& table);

}  // namespace zarevo
