#pragma once

// Website translation: the two views over main, their commands, scroll following and the
// website-language list.

#include "commands/command_table.h"
#include "shell/app.h"

namespace zarevo {

// Fills the seven website-translation commands, hooks the views' page loads and narrows the
// event bus for their pages. `app` must outlive the table. The "scroll" listener is
// subscribed by the setup hook, in its place among the application's listeners.
void fill_website_translation(CommandTable& table, shell::App& app);

}  // namespace zarevo
