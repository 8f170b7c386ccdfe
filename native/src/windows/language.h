#pragma once

// The texts of the system's language, which the native menus and titles share with the pages.

#include "shell/json.h"

namespace zarevo {

// The language file of the system's language code ("cn" and "tw" for Chinese). Read afresh
// on every call; a missing or broken file is a broken build, and fatal.
shell::Json load_i18n();

}  // namespace zarevo
