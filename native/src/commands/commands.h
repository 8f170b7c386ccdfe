#pragma once

#include "commands/command_table.h"
#include "shell/app.h"

namespace zarevo {

// The command table with the bodies this build has, as the shell's command handler.
shell::CommandHandler command_handler(const CommandTable& table);

// Fills the slots of the commands that only answer: the sign-in flag, the update server, the
// language code, and the checks and settings pages this system does not need. The commands
// that act live with what they act on, each folder filling its own.
void fill_core_commands(CommandTable& table);

}  // namespace zarevo
