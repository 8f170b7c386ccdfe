#pragma once

// Start at logon of this program: the autostart plugin's entry as the commands, the
// run-event handler and the settings opener see it.

#include <filesystem>
#include <memory>

#include "commands/command_table.h"
#include "shell/app.h"
#include "shell/plugins/autostart.h"

namespace zarevo {

// <user configuration folder>/autostart, where the desktop looks for start-at-logon entries.
std::filesystem::path autostart_folder();

// The entry of the installed program, named by the identifier, without extra arguments.
shell::autostart::Settings autostart_settings();

// One for the whole process: the plugin's page commands and the native checks share it.
std::shared_ptr<const shell::autostart::AutoStart> autostart_entry();

// The entry's state; a failure is reported as "[auto_start] check autostart failed: " and its
// text, and that message is the status's error.
shell::autostart::Status is_autostart_enabled(const shell::autostart::AutoStart& autostart);

// Fills check_autostart, change_autostart and autostart_alert_close.
void fill_autostart_commands(CommandTable& table, shell::App& app,
                             const std::shared_ptr<const shell::autostart::AutoStart>& autostart);

}  // namespace zarevo
