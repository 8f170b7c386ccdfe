#pragma once

// Facts about the system for pages:
//   plugin:os|family → "linux"
//   plugin:os|locale → the user's language tag (as the application reads it), or null
// and both, as read at start, in window.__SHELL__.plugins.os before any page script runs.

#include <functional>
#include <optional>
#include <string>

#include "shell/plugin.h"

namespace shell::os {

Plugin plugin(std::function<std::optional<std::string>()> locale);

}  // namespace shell::os
