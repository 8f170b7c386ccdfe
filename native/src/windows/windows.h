#pragma once

// The window helpers' own commands, the dialog windows and the theme, registered as one.

#include <functional>
#include <string>

#include "commands/command_table.h"
#include "shell/app.h"

namespace zarevo {

// show_main, info_close, background, terminate, update_history_open, update_theme and
// send_log_click. The bodies reach windows through `app`, which must outlive the table.
void fill_window_commands(CommandTable& table, shell::App& app);

// The window commands above, the dialog windows' commands, and the windows following the
// system's colour scheme unless `stored_theme` (the store's theme key) chose one.
void fill_windows(CommandTable& table, shell::App& app, std::function<std::string()> stored_theme);

}  // namespace zarevo
