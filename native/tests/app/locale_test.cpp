// The system locale from the environment, and its application language code.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/locale.h"
#include "app_fixture.h"

namespace zarevo {
namespace {

using testing::ScopedEnv;

// Drives the lookup through real environment variables: a row sets LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG, then checks the locale found and the code mapped from that same result. The two later
// tests call the mapping and the tag conversion directly, so a failure there points at one step
// and not at the chain. The process environment is the state they share, which is why the first
// test restores it after each row.
struct EnvCase {
  const char* name;
  // In order of precedence. nullopt leaves a variable unset and "" sets it to an empty text; both
  // are passed over in favour of the next one.
  std::optional<std::string> language, lc_all, lc_messages, lang;
  const char* locale;
  const char* code;
};

TEST(SystemLocale, NormalisesTheFirstPreferredLanguageAndMapsIt) {
  using std::nullopt;
  // An empty LC_ALL lets LANG=vi_VN decide, but LC_ALL=C ends the search and gives ko-KR even with
  // LANG=ja_JP.UTF-8. LANGUAGE=":fr" gives ja-JP: an empty first entry drops the whole list, fr
  // included.
  const EnvCase cases[] = {
      {"traditional by region", nullopt, nullopt, nullopt, "zh_TW.UTF-8", "zh-TW", "tw"},
      {"traditional by script", "zh-Hant-TW", nullopt, nullopt, "en_US.UTF-8", "zh-Hant-TW", "tw"},
      {"simplified by script", "zh-Hans-CN", nullopt, nullopt, nullopt, "zh-Hans-CN", "cn"},
      {"simplified by region", nullopt, nullopt, nullopt, "zh_CN", "zh-CN", "cn"},
      {"Hong Kong is no supported Chinese", nullopt, nullopt, nullopt, "zh_HK.UTF-8", "zh-HK", "en"},
      {"unsupported language", nullopt, nullopt, nullopt, "pt_BR.UTF-8", "pt-BR", "en"},
      {"modifier dropped", nullopt, nullopt, nullopt, "sr@latin", "sr", "en"},
      {"codeset and modifier dropped", nullopt, "ko_KR.eucKR@x", nullopt, "en_US", "ko-KR", "ko"},
      {"C.UTF-8 names no language", nullopt, nullopt, nullopt, "C.UTF-8", "ko-KR", "ko"},
      {"POSIX names no language", nullopt, nullopt, nullopt, "POSIX", "ko-KR", "ko"},
      {"first entry of LANGUAGE", "fr:de", nullopt, nullopt, "ja_JP.UTF-8", "fr", "en"},
      {"LANGUAGE wins over LC_ALL", "vi", "ja_JP.UTF-8", nullopt, nullopt, "vi", "vi"},
      {"LC_ALL wins over LC_MESSAGES", nullopt, "ja_JP.UTF-8", "id_ID.UTF-8", "en_US.UTF-8", "ja-JP", "ja"},
      {"LC_MESSAGES wins over LANG", nullopt, nullopt, "id_ID.UTF-8", "en_US.UTF-8", "id-ID", "id"},
      {"empty values are passed over", "", "", nullopt, "vi_VN", "vi-VN", "vi"},
      {"an empty first entry of LANGUAGE is passed over", ":fr", nullopt, nullopt, "ja_JP", "ja-JP", "ja"},
      {"LC_ALL=C outranks LANG", nullopt, "C", nullopt, "ja_JP.UTF-8", "ko-KR", "ko"},
      {"nothing set", nullopt, nullopt, nullopt, nullopt, "ko-KR", "ko"},
  };
  for (const auto& c : cases) {
    // Covers all four variables, so the settings of the machine running the test cannot decide a
    // row. It must stay alive until the locale has been read.
    const ScopedEnv env{
        {"LANGUAGE", c.language}, {"LC_ALL", c.lc_all}, {"LC_MESSAGES", c.lc_messages}, {"LANG", c.lang}};
    const std::string locale = system_locale();
    EXPECT_EQ(locale, c.locale) << c.name;
    EXPECT_EQ(to_app_i18n_code(locale), c.code) << c.name;
  }
}

TEST(AppI18nCode, ChineseByPrefixOtherwiseThePartBeforeTheFirstHyphenIfSupported) {
  // The prefixes have no boundary, so zh-CNX still gives cn, while zh-Hans without a region gives
  // en. Case counts, and an underscore does not split: ko_KR is looked up whole and falls to en.
  const std::pair<const char*, const char*> cases[] = {
      {"zh-Hans-CN", "cn"}, {"zh-Hans-SG", "cn"}, {"zh-CN", "cn"},   {"zh-CNX", "cn"},  {"zh-Hant-TW", "tw"},
      {"zh-Hant-HK", "tw"}, {"zh-TW", "tw"},      {"zh-Hans", "en"}, {"zh-Hant", "en"}, {"zh-HK", "en"},
      {"zh", "en"},         {"ja-JP", "ja"},      {"ko", "ko"},      {"vi-VN", "vi"},   {"id-ID", "id"},
      {"en-GB", "en"},      {"fr-FR", "en"},      {"EN-US", "en"},   {"KO-KR", "en"},   {"", "en"},
      {"cn", "cn"},         {"tw-XX", "tw"},      {"-ko", "en"},     {"ko_KR", "en"},
  };
  for (const auto& [locale, code] : cases) EXPECT_EQ(to_app_i18n_code(locale), code) << '"' << locale << '"';
}

TEST(LocaleTag, TurnsPosixNamesIntoTags) {
  // Codeset and modifier go, the underscore becomes a hyphen, and a name that is already a tag
  // comes through unchanged. C and POSIX give an empty tag.
  const std::pair<const char*, const char*> cases[] = {
      {"zh_TW.UTF-8", "zh-TW"},
      {"de_DE.UTF-8@euro", "de-DE"},
      {"ca_ES@valencia", "ca-ES"},
      {"en", "en"},
      {"C", ""},
      {"C.UTF-8", ""},
      {"POSIX", ""},
      {"", ""},
      {"zh-Hant-TW", "zh-Hant-TW"},
  };
  for (const auto& [name, tag] : cases) EXPECT_EQ(locale_tag(name), tag) << '"' << name << '"';
}

}  // namespace
}  // namespace zarevo
