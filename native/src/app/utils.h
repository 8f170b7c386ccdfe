#pragma once

// Base addresses of the two servers and the script that puts a page in a colour theme.

#include <optional>
#include <string>
#include <string_view>

#include "shell/platform.h"

namespace zarevo {

// Origins fixed by the build, without a trailing slash; callers append their paths.
std::string web_server_url();
std::string update_server_url();

// Sets the root element's "color-theme" attribute and its "dark" class: "dark" exactly
// gives dark, every other text light.
std::string color_theme_script(std::string_view theme);

// The window theme for a stored theme text: "light" and "dark" exactly, anything else
// (among them "system", "Dark" and the empty text) follows the system.
std::optional<shell::Theme> theme_from_text(std::string_view text);

// Every byte but A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%" and two upper-case hex digits.
std::string percent_encode(std::string_view text);

}  // namespace zarevo
