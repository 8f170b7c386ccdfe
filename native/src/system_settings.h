#pragma once

// Opens one of the system's settings pages for the user.

#include "records.h"
#include "shell/app.h"

namespace zarevo {

// Blocks until the opener has returned. The accessibility and screen-recording pages need
// no opening on this system: nothing happens for them.
void open_system_settings_page(shell::App& app, SystemSettingsPage page);

}  // namespace zarevo
