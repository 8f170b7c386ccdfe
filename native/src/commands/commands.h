#pragma once

#include "commands/command_table.h"
#include "shell/app.h"

namespace zarevo {

// The command table with the bodies this build has, as the shell's command handler.
shell::CommandHandler command_handler(const CommandTable& table);

// Fills the slots of the small commands: window shortcuts, flags and answers. The bodies
// reach windows through `app`, which must outlive the table.
void fill_core_commands(CommandTable& table, shell::App& app);

// The hosted site's sign-in state, process-wide: false at start, written by the sign-in
// listener, read by is_logged_in and the window-event handler. Safe on any thread.
bool logged_in();
void set_logged_in(bool value);

}  // namespace zarevo
