#pragma once

// The user's language as the application sees it: a locale tag and one of seven codes.

#include <optional>
#include <string>
#include <string_view>

#include "shell/assets.h"
#include "shell/json.h"

namespace zarevo {

inline constexpr const char* kDefaultLocale = "ko-KR";

// A POSIX locale name as a language tag: codeset and modifier dropped, "_" as "-"
// ("zh_TW.UTF-8" → "zh-TW"). Empty for "C", "POSIX" and the empty name, which name no
// language.
std::string locale_tag(std::string_view posix_name);

// The first preferred language: the first entry of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG
// (the first that is set and not empty); "ko-KR" when that names no language.
std::string system_locale();

// "ko", "en", "ja", "cn", "tw", "vi" or "id"; Chinese by script or region, every other
// language by its part before the first "-", and "en" for anything outside the seven.
std::string to_app_i18n_code(std::string_view locale);

// The seven language files of the pages, compiled in; the menus read them too.
const shell::AssetTable& language_files();

struct LanguageFile {
  std::optional<shell::Json> texts;
  std::string error;  // why there are none
};
LanguageFile read_language_file(const shell::AssetTable& files, std::string_view code);

}  // namespace zarevo
