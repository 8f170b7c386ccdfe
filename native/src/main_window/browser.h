#pragma once

// Addresses opened in the user's default browser, for native code and for pages.

#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "shell/app.h"

namespace zarevo {

// What browser_open hands on: a path ("/management/account") becomes that path on the hosted
// site; anything else, the empty text included, stays as it is.
std::string browser_address(std::string_view url);

// Starts the default browser with `url` and does not wait for it. Only web, mail and phone
// addresses go out; a refused address and a browser that cannot start are reported.
void open_browser(shell::App& app, const std::string& url);

// Fills browser_open.
void fill_browser_commands(CommandTable& table, shell::App& app);

}  // namespace zarevo
