#pragma once

// What pages send for a theme: "light", "dark", or null for the system's.

#include <optional>

#include "shell/json.h"
#include "shell/platform.h"

namespace shell {

inline constexpr const char* kThemeChoiceExpected = "expected \"light\", \"dark\" or null";

struct ThemeChoice {
  bool valid = false;          // one of the three
  std::optional<Theme> theme;  // none: the system's
};

inline ThemeChoice theme_choice(const Json& value) {
  if (value.is_null()) return {true, std::nullopt};
  if (value == "dark") return {true, Theme::Dark};
  if (value == "light") return {true, Theme::Light};
  return {};
}

}  // namespace shell
