#pragma once

// Opens one of the system's settings pages for the user.

#include <filesystem>

#include "commands/command_table.h"
#include "shell/app.h"

namespace zarevo {

// Start-up apps: the desktop's own autostart settings where one is installed, else the
// autostart folder in the file manager; started without waiting for them, failures reported.
// The accessibility and screen-recording pages need no opening on this system.
void open_system_settings_page(shell::App& app, SystemSettingsPage page);
// As above, with the autostart folder given.
void open_system_settings_page(shell::App& app, SystemSettingsPage page, const std::filesystem::path& autostart_folder);

// Fills open_system_settings and security_accessibility_open.
void fill_system_settings_commands(CommandTable& table, shell::App& app);

}  // namespace zarevo
