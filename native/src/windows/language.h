#pragma once

// The texts of the system's language, which the native menus and titles share with the pages.

#include <string>
#include <string_view>

#include "shell/json.h"

namespace zarevo {

// The language file of the system's language code ("cn" and "tw" for Chinese). Read afresh
// on every call; a missing or broken file is a broken build, and fatal.
shell::Json load_i18n();

// The text `section`.`key` of a language file, or null when it has none.
const std::string* find_text(const shell::Json& texts, std::string_view section, std::string_view key);

}  // namespace zarevo
