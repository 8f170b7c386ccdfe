#pragma once

// The application as pages see it:
//   plugin:app|version, name, identifier     → texts of the configuration
//   plugin:app|shell_version                 → the version of this shell
//   plugin:app|bundle_type                   → null: not installed from a bundle the shell knows
//   plugin:app|supports_multiple_windows     → true
//   plugin:app|default_window_icon           → {width, height, rgba: [bytes]} or null
//   plugin:app|set_app_theme {theme}         → null; "light", "dark", or null for the system's
//   plugin:app|register_listener, remove_listener → null (no application-level events here)

#include "shell/plugin.h"

namespace shell::app {

inline constexpr const char* kShellVersion = "1.0.0";

Plugin plugin();

}  // namespace shell::app
