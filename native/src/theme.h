#pragma once

// Light, dark or the system's: the theme of every window and page.

#include <optional>
#include <string_view>

#include "shell/app.h"

namespace zarevo {

// "light" and "dark" fix the theme; any other text (among them "system" and "Dark") follows
// the system. Themes the native windows, main once more, then every page.
void update_theme(shell::App& app, std::string_view theme);

// The desktop switched its colour scheme. Windows and pages follow it unless the user chose
// "light" or "dark" (`stored`, the store's theme key).
void follow_system_theme(shell::App& app, shell::Theme system, std::string_view stored);

}  // namespace zarevo
