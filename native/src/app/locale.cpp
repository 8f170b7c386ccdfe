/*
 * Turns the environment's language variables into a locale tag, a tag into an application code,
 * and a code into the texts of an embedded JSON file. The tag from system_locale suits
 * to_app_i18n_code, whose result names the file for read_language_file. Nothing is cached, so each
 * call looks again.
 */
#include "app/locale.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace zarevo {

namespace {

constexpr std::array<std::string_view, 7> kAppCodes = {"ko", "en", "ja", "cn", "tw", "vi", "id"};

// Tested in order on the start of the locale. The hyphen after Hans/Hant matters: "zh-Hans"
// alone is no match and ends as "en".
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kChinese = {{
    {"zh-Hans-", "cn"},
    {"zh-CN", "cn"},
    {"zh-Hant-", "tw"},
    {"zh-TW", "tw"},
}};

// Where the preferred language is looked up, in order of precedence.
constexpr std::array<const char*, 3> kLocaleVariables = {"LC_ALL", "LC_MESSAGES", "LANG"};

std::string_view first_set_name() {
  if (const char* language = std::getenv("LANGUAGE")) {
    const std::string_view list = language;
    // "ja:en" gives "ja"; ":en" has an empty first entry, so the search moves on to the other
    // variables.
    const std::string_view first = list.substr(0, list.find(':'));
    if (!first.empty()) return first;
  }
  for (const char* variable : kLocaleVariables) {
    const char* value = std::getenv(variable);
    // The first non-empty value ends the search even if it names no language: with LC_ALL=C and
    // LANG=ja_JP the result is "ko-KR".
    if (value && *value) return value;
  }
  return {};
}

}  // namespace

std::string locale_tag(std::string_view posix_name) {
  std::string tag(posix_name.substr(0, posix_name.find_first_of(".@")));
  std::replace(tag.begin(), tag.end(), '_', '-');
  // Tested after the cut, so that "C.UTF-8" counts as "C" too.
  if (tag == "C" || tag == "POSIX") tag.clear();
  return tag;
}

std::string system_locale() {
  const std::string tag = locale_tag(first_set_name());
  return tag.empty() ? kDefaultLocale : tag;
}

std::string to_app_i18n_code(std::string_view locale) {
  std::string_view code = locale.substr(0, locale.find('-'));
  for (const auto& [prefix, chinese] : kChinese) {
    if (locale.starts_with(prefix)) {
      code = chinese;
      break;
    }
  }
  // "zh-HK" matches no Chinese prefix, stays "zh", is not in the list and so ends as "en".
  const bool known = std::find(kAppCodes.begin(), kAppCodes.end(), code) != kAppCodes.end();
  return known ? std::string(code) : "en";
}

LanguageFile read_language_file(const shell::AssetTable& files, std::string_view code) {
  const std::string path = "/" + std::string(code) + ".json";
  const auto text = files.read(path);
  if (!text)
    return {std::nullopt, "Failed to open i18n file: \"src/langs" + path + "\" (not among the embedded files)"};
  // The false turns exceptions off: malformed text comes back as a discarded value, tested next.
  auto texts = shell::Json::parse(*text, nullptr, false);
  if (texts.is_discarded() || !texts.is_object()) {
    return {std::nullopt, "Failed to parse i18n JSON file src/langs" + path + ": not a JSON object"};
  }
  return {std::move(texts), {}};
}

}  // namespace zarevo
