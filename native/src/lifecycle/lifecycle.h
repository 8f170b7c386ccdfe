#pragma once

// How the application runs and ends, registered as one: the exit-request and window-event
// handlers, start at logon and the system's settings pages.

#include <memory>

#include "commands/command_table.h"
#include "lifecycle/events.h"
#include "shell/app.h"
#include "shell/plugins/autostart.h"

namespace zarevo {

void fill_lifecycle(CommandTable& table, shell::App& app, EventServices services,
                    const std::shared_ptr<const shell::autostart::AutoStart>& autostart);

}  // namespace zarevo
