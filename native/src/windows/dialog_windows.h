#pragma once

// The settings, error and account dialogs, which other pages open with data: the data goes
// to the named window only, and the window comes forward centred over main.

#include "commands/command_table.h"
#include "shell/app.h"

namespace zarevo {

void fill_dialog_window_commands(CommandTable& table, shell::App& app);

}  // namespace zarevo
