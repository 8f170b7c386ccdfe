// The theme command, the system's colour scheme, the click log and the language files, on
// the recording platform.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/locale.h"
#include "app/utils.h"
#include "app_fixture.h"
#include "commands/commands.h"
#include "windows/click_log.h"
#include "windows/language.h"
#include "windows/theme.h"
#include "windows/windows.h"

namespace zarevo {
namespace {

using shell::Json;
using shell::Theme;
using testing::CapturedReports;
using testing::FakeApp;

// Commands go in as from a page, by default welcome. The effects are read from three places on the
// fake platform: the theme set on each window, the scripts run in its page and the events
// delivered to it.
class ThemeTest : public ::testing::Test {
protected:
  ThemeTest() {
    f.access.allowed["update_theme"] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    f.access.allowed["send_log_click"] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    f.access.allowed["plugin:event|listen"] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    fill_window_commands(table, f.app);
    f.app.set_command_handler(command_handler(table));
    for (const char* label : {"welcome", "main", "realtime-translator"}) f.add(label);
  }

  // An unanswered command fails the test without stopping it, and the error reply handed back
  // makes the callers' checks of ok fail as well.
  shell::Reply call(const std::string& command, Json args, const std::string& from = "welcome") {
    const auto reply = f.platform.send(from, Json{{"cmd", command}, {"payload", std::move(args)}}.dump());
    EXPECT_TRUE(reply) << command << " was not answered";
    return reply.value_or(shell::Reply::error("<no answer>"));
  }

  // The window must exist, as the pointer is not checked. An empty result means the window follows
  // the system, not that it is missing.
  std::optional<Theme> theme_of(const std::string& label) { return f.platform.window(label)->theme; }
  // With no script run yet this gives an empty string, so a comparison fails in the ordinary way
  // instead of reading the back of an empty list.
  std::string last_script(const std::string& label) {
    const auto& scripts = f.platform.window(label)->scripts;
    return scripts.empty() ? "" : scripts.back();
  }

  FakeApp f;
  CommandTable table;
};

struct ThemeCase {
  Json argument;
  std::optional<Theme> system;   // the desktop's scheme during the call
  std::optional<Theme> windows;  // what every window is set to (none: follow the system)
  const char* page;              // the value the pages get
};

TEST_F(ThemeTest, UpdateThemeSetsWindowsAndPagesByExactText) {
  const ThemeCase cases[] = {
      {"dark", Theme::Light, Theme::Dark, "dark"},   {"light", Theme::Dark, Theme::Light, "light"},
      {"system", Theme::Dark, std::nullopt, "dark"}, {"system", Theme::Light, std::nullopt, "light"},
      {"Dark", Theme::Dark, std::nullopt, "light"},  // not "dark": follows, and the script says light
      {nullptr, Theme::Dark, std::nullopt, "dark"},  // a page with nothing to hand over
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument.dump());
    // The desktop's scheme has to be set before the command, because "system" is resolved to a
    // page value while the command runs.
    f.platform.change_system_theme(*c.system);
    const auto reply = call("update_theme", {{"theme", c.argument}});
    ASSERT_TRUE(reply.ok) << reply.value.dump();
    EXPECT_EQ(theme_of("welcome"), c.windows);
    EXPECT_EQ(theme_of("main"), c.windows);
    // There are two levels of optional here: the outer one tells whether a theme was set for the
    // app at all, the inner one which, with none meaning to follow the system.
    ASSERT_TRUE(f.platform.app_theme());
    EXPECT_EQ(*f.platform.app_theme(), c.windows);
    EXPECT_EQ(last_script("welcome"), color_theme_script(c.page));
    EXPECT_EQ(last_script("main"), color_theme_script(c.page));
  }
  // The subtitle window keeps its own look.
  EXPECT_TRUE(f.platform.window("realtime-translator")->scripts.empty());
}

TEST_F(ThemeTest, FollowingTheSystemSetsMainAgainEvenWhenItLooksTheSame) {
  f.platform.clear_log();
  ASSERT_TRUE(call("update_theme", {{"theme", "system"}}).ok);
  // Main is set once in the pass over all windows and once more by itself. With "dark" below, the
  // second setting finds the theme already in place, which leaves one line.
  EXPECT_EQ(f.platform.log_lines("theme_system main").size(), 2u);

  f.platform.clear_log();
  ASSERT_TRUE(call("update_theme", {{"theme", "dark"}}).ok);
  EXPECT_EQ(f.platform.log_lines("theme_dark main").size(), 1u);  // already dark after the first pass
}

TEST_F(ThemeTest, WithoutMainTheRestIsThemed) {
  f.platform.destroy_window("main");
  CapturedReports reports;
  // A missing main is an ordinary state: the command succeeds, the other windows are themed and
  // nothing is reported.
  ASSERT_TRUE(call("update_theme", {{"theme", "dark"}}).ok);
  EXPECT_EQ(theme_of("welcome"), Theme::Dark);
  EXPECT_EQ(last_script("welcome"), color_theme_script("dark"));
  EXPECT_TRUE(reports.all().empty());
}

TEST_F(ThemeTest, ASystemChangeRethemesUnlessLightOrDarkWasChosen) {
  struct Case {
    const char* stored;
    bool follows;
  };
  // Only the exact texts "dark" and "light" hold against a system change. An empty value, "system"
  // and the capitalised "Dark" all follow it.
  const Case cases[] = {{"", true}, {"system", true}, {"Dark", true}, {"dark", false}, {"light", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each case starts from windows set to light, so following shows up as a cleared theme and a
    // dark script, and holding as both staying light.
    ASSERT_TRUE(call("update_theme", {{"theme", "light"}}).ok);  // the page's hand-over
    f.platform.change_system_theme(Theme::Dark);
    follow_system_theme(f.app, Theme::Dark, c.stored);
    if (c.follows) {
      EXPECT_EQ(theme_of("welcome"), std::nullopt);
      EXPECT_EQ(last_script("main"), color_theme_script("dark"));
    } else {
      EXPECT_EQ(theme_of("welcome"), Theme::Light);
      EXPECT_EQ(last_script("main"), color_theme_script("light"));
    }
    // Back to light, so that the next round's switch to dark is again a real change.
    f.platform.change_system_theme(Theme::Light);
  }
}

TEST_F(ThemeTest, EveryWindowReportsTheChangeAndThePagesAreRethemedOnce) {
  std::string stored = "system";
  // The callback reads the local variable by reference, so changing stored later in the test
  // changes what the watch sees.
  follow_system_theme_changes(f.app, [&] { return stored; });
  f.platform.change_system_theme(Theme::Dark);  // heard by all three windows
  // The whole list is compared: three windows heard the change, yet each page must have run
  // exactly one script.
  EXPECT_EQ(f.platform.window("welcome")->scripts, std::vector<std::string>{color_theme_script("dark")});
  EXPECT_EQ(f.platform.window("main")->scripts, std::vector<std::string>{color_theme_script("dark")});

  stored = "light";  // read when the change comes, not when the watch began
  f.platform.change_system_theme(Theme::Light);
  // Still the one script from before, because the stored choice is now "light" and the change is
  // ignored.
  EXPECT_EQ(f.platform.window("main")->scripts.size(), 1u);
}

// --- click log ---------------------------------------------------------------------------

TEST_F(ThemeTest, ClickCodesReachMainWithCategoryFirst) {
  ASSERT_TRUE(call("plugin:event|listen", {{"event", "onLogClick"}, {"handler", 3}}, "main").ok);
  ASSERT_TRUE(call("plugin:event|listen", {{"event", "onLogClick"}, {"handler", 4}}, "welcome").ok);
  // An empty code is not filtered out; it arrives as an empty area.
  for (const char* code : {"mau.version", ""}) {
    ASSERT_TRUE(call("send_log_click", {{"area", code}}).ok);
  }
  // Sent directly, not through the command, to show the other category: the command marks its
  // clicks "desktop", this one is marked "web".
  emit_log_click(f.app, kWebClicks, "lag.tgtdropdown");

  const auto delivered = f.platform.dispatched("main");
  // Three deliveries are required before they are read by index: two from the command, then the
  // direct one, in the order sent.
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_NE(delivered[0].find(R"("payload":{"zqj":"desktop","area":"mau.version"})"), std::string::npos)
      << delivered[0];
  EXPECT_NE(delivered[1].find(R"("payload":{"zqj":"desktop","area":""})"), std::string::npos) << delivered[1];
  EXPECT_NE(delivered[2].find(R"("payload":{"zqj":"web","area":"lag.tgtdropdown"})"), std::string::npos)
      << delivered[2];
  EXPECT_TRUE(f.platform.dispatched("welcome").empty());  // main only, even where others listen
}

TEST_F(ThemeTest, ClickCodesBeforeMainExistsAreDroppedQuietly) {
  f.platform.destroy_window("main");
  CapturedReports reports;
  // Welcome listens on purpose, so a code without main is seen to be dropped and not diverted to
  // another listener.
  ASSERT_TRUE(call("plugin:event|listen", {{"event", "onLogClick"}, {"handler", 4}}, "welcome").ok);
  const auto reply = call("send_log_click", {{"area", "mau.version"}});
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, nullptr);
  EXPECT_TRUE(f.platform.dispatched("welcome").empty());
  EXPECT_TRUE(reports.all().empty());
}

// --- language files ----------------------------------------------------------------------

TEST(LanguageFiles, EveryCodeHasTheMenuTexts) {
  for (const char* code : {"ko", "en", "ja", "cn", "tw", "vi", "id"}) {
    SCOPED_TRACE(code);
    const auto file = read_language_file(language_files(), code);
    ASSERT_TRUE(file.texts) << file.error;
    const Json& texts = *file.texts;
    ASSERT_TRUE(texts.contains("desktop") && texts.contains("common"));
    // A key may sit in either section; it is enough that one of them has it.
    for (const char* key : {"LOGOUT", "HOME", "EDIT2", "MANAGE_TRANSLATE"}) {
      EXPECT_TRUE(texts["common"].contains(key) || texts["desktop"].contains(key)) << key;
    }
  }
}

TEST(LanguageFiles, AnUnknownCodeSaysWhichFileIsMissing) {
  const auto file = read_language_file(language_files(), "fr");
  EXPECT_FALSE(file.texts);
  // Only the start of the message is fixed. It must name the path built from the code, and
  // whatever follows may vary.
  EXPECT_TRUE(file.error.starts_with("Failed to open i18n file: \"src/langs/fr.json\"")) << file.error;
}

TEST(LanguageFiles, TheMenusReadTheFileOfTheSystemLanguage) {
  struct Case {
    const char* language;
    const char* file;  // whose texts load_i18n answers
  };
  // There are two different fallbacks: a language without a file, such as fr_FR, gets the English
  // texts, while the locale "C" gets the Korean ones. Chinese is split by region, zh_TW to tw and
  // zh_CN to cn.
  const Case cases[] = {{"zh_TW.UTF-8", "tw"}, {"zh_CN", "cn"}, {"ja_JP.UTF-8", "ja"}, {"fr_FR", "en"}, {"C", "ko"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The other locale variables are unset so that the machine running the test cannot influence
    // the result; LANGUAGE alone decides.
    testing::ScopedEnv env{
        {"LANGUAGE", c.language}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}};
    EXPECT_EQ(load_i18n(), *read_language_file(language_files(), c.file).texts);
  }
}

}  // namespace
}  // namespace zarevo
