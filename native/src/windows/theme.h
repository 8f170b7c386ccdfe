#pragma once

// Light, dark or the system's: the theme of every window and page.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace zarevo {

// "light" and "dark" fix the theme; any other text (among them "system" and "Dark") follows
// the system. Themes the native windows, main once more, then every page.
void update_theme(shell::App& app, std::string_view theme);

// The desktop switched its colour scheme. Windows and pages follow it unless the user chose
// "light" or "dark" (`stored`, the store's theme key).
void follow_system_theme(shell::App& app, shell::Theme system, std::string_view stored);

// Every window reports a change of the desktop's scheme: the windows are re-themed once,
// after the last report, by the rule above with the choice `stored` reads at that time.
void follow_system_theme_changes(shell::App& app, std::function<std::string()> stored);

}  // namespace zarevo
