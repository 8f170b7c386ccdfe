// The real-time translator's commands as the site and the pages call them, on the recording
// platform: what each does to the windows, in which order, and what the pages hear.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/utils.h"
#include "app_fixture.h"
#include "commands/commands.h"
#include "realtime_translator/payloads.h"
#include "realtime_translator/realtime_translator.h"

namespace zarevo::realtime_translator {
namespace {

using shell::Json;
using Lines = std::vector<std::string>;

// Drives the translator's commands end to end on a fake platform. A test sends a JSON request as a
// named window, the command table routes it to one RealtimeTranslator, and the effects are read
// from the platform's log, the fake windows' fields and the events gathered in heard. The fixture
// grants the commands and creates the windows before it installs the command handler. Tests often
// clear the log or heard between steps, so that an expectation covers just what came after. The
// translator's clock stands still unless a test advances it.
constexpr const char* kCommands[] = {
    "show_realtime_translator",
    "hide_realtime_translator",
    "realtime_translator_history",
    "realtime_translator_refresh",
    "realtime_translator_language_open",
    "realtime_translator_language_select",
    "realtime_translator_language_close",
    "realtime_translator_settings_open",
    "realtime_translator_settings_close",
    "realtime_translator_settings_select",
    "plugin:event|listen",
};

// The language set is text that happens to hold JSON, not a nested object; an object in its place
// is refused. Tests that need a faulty or extended request copy this value and change the copy.
const Json kOpenArgs = {{"status", "recording"},
                        {"supportedLanguageSet", R"({"en":["ko"]})"},
                        {"selectedSourceLanguage", "en"},
                        {"selectedTargetLanguage", "ko"},
                        {"glossaryOn", true}};

// Starts with main, exit, original and translate showing and the three translator windows hidden,
// which is the state the site is in before the translator opens. Sizes and positions are set so
// that centring gives checkable numbers.
class RealtimeTranslatorCommands : public ::testing::Test {
protected:
  RealtimeTranslatorCommands() {
    // The listen command is granted along with the translator's own because page_listens sends it
    // by the same route as the others.
    for (const char* name : kCommands) f.access.allowed[name] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    main = &f.add("main", true);
    f.add("exit", true);
    f.add("original", true);
    f.add("translate", true);
    subtitle = &f.add(kSubtitleWindow);
    subtitle->position = {100, 200};
    subtitle->size = {560, 245};
    list = &f.add(kLanguageWindow);
    list->size = {240, 316};
    settings = &f.add(kSettingsWindow);
    settings->size = {240, 260};
    // As the application's window-event handler does: a declared window's close request hides it.
    f.app.on_window_event([this](const shell::WindowEvent& e) {
      // main is left out, so its close request is not turned into a hide. For the other windows,
      // preventing the close and hiding instead keeps the window, which lets the language list be
      // opened again after a choice has closed it.
      if (e.kind != shell::WindowEventKind::CloseRequested || !e.close || e.label == "main") return;
      e.close->prevent();
      f.platform.hide(e.label);
    });
    // The table is filled before the handler is made from it, so the handler finds the commands
    // however it holds the table.
    fill_realtime_translator(table, f.app, translator);
    f.app.set_command_handler(command_handler(table));
    // What the pages hear, whichever window it was sent to.
    for (const char* name : {kInitData, kLanguageData, kLanguageSelect, kSettingsData, kSettingsSelect, kHealthCheck,
                             kTranscriptCommand, "onNavigateUrl"}) {
      f.app.listen(name, [this](const shell::Event& e) {
        // An entry reads name, target, payload, with * for an event that has no target. The
        // ready-made payload text is preferred where there is one, so that heard shows its exact
        // bytes, member order included.
        heard.push_back(e.name + " " + e.target.value_or("*") + " " +
                        (e.payload_text.empty() ? e.payload.dump() : e.payload_text));
      });
    }
  }

  // Sends the request as the page in `from` would. A missing answer fails the test but still gives
  // back an error reply, so callers can go on to read the result.
  shell::Reply call(const std::string& command, Json args = Json::object(), const std::string& from = "main") {
    const auto reply = f.platform.send(from, Json{{"cmd", command}, {"payload", std::move(args)}}.dump());
    EXPECT_TRUE(reply) << command << " was not answered";
    return reply.value_or(shell::Reply::error("<no answer>"));
  }
  // For commands that succeed without a value. A refusal fails the test and prints the reply's
  // value, but the test runs on.
  void answered_null(const std::string& command, Json args = Json::object(), const std::string& from = "main") {
    const auto reply = call(command, std::move(args), from);
    EXPECT_TRUE(reply.ok) << command << ": " << reply.value.dump();
    EXPECT_EQ(reply.value, nullptr) << command;
  }
  // The subtitle window's page listens, so that what it is sent shows in the platform's log.
  void page_listens(const std::string& label, const std::string& event) {
    // Without a listening page an event still reaches heard but leaves no script in the window, so
    // a test that expects the dispatch in the log has to call this first. A failed assertion here
    // leaves this helper only; the calling test goes on.
    ASSERT_TRUE(call("plugin:event|listen", {{"event", event}, {"handler", 1}}, label).ok);
  }
  // The shell's dispatch of an event into a page, as the log shows a script.
  static bool is_dispatch(const std::string& script) { return script.starts_with("window.__SHELL__&&"); }

  // Declared first so that it is destroyed last: the translator below is built on f.app and must
  // not outlive it.
  testing::FakeApp f;
  CommandTable table;
  // The translator reads this through the lambda below. Firing the timers does not move it, so a
  // test advances it first and then fires.
  std::chrono::steady_clock::time_point now{};
  RealtimeTranslator translator{f.app, [this] { return now; }};
  shell::FakePlatform::Window* main = nullptr;
  // Set from f.add in the constructor. Tests that destroy the subtitle window do not use this
  // pointer afterwards; do the same in new ones.
  shell::FakePlatform::Window* subtitle = nullptr;
  shell::FakePlatform::Window* list = nullptr;
  shell::FakePlatform::Window* settings = nullptr;
  Lines heard;
};

TEST_F(RealtimeTranslatorCommands, OpeningSendsTheDataThenDarkensShowsPollsAndLastPutsMainAway) {
  page_listens(kSubtitleWindow, kInitData);
  // Gives the unminimize step something to undo; the end of the test checks that it did.
  subtitle->minimized = true;
  f.platform.clear_log();

  answered_null("show_realtime_translator", kOpenArgs);

  // The two evals are the data event and then the dark theme, both ahead of the show, so the page
  // has its content and colours before it appears. main is hidden after the subtitle window has
  // been shown and focused and the polling has begun. The log also pins skip_taskbar main twice:
  // right after main is hidden, and once more at the end.
  EXPECT_EQ(f.platform.log(),
            (Lines{"eval realtime-translator", "eval realtime-translator", "show realtime-translator",
                   "unminimize realtime-translator", "focus realtime-translator", "timer 1 50ms", "hide exit",
                   "hide main", "skip_taskbar main", "hide original", "hide translate", "skip_taskbar main"}));
  ASSERT_EQ(subtitle->scripts.size(), 2u);
  EXPECT_TRUE(is_dispatch(subtitle->scripts[0]));
  EXPECT_EQ(subtitle->scripts[1], color_theme_script("dark"));
  EXPECT_EQ(heard, Lines{"onRealtimeTranslatorInitData realtime-translator "
                         R"({"status":"recording","supportedLanguageSet":"{\"en\":[\"ko\"]}",)"
                         R"("selectedSourceLanguage":"en","selectedTargetLanguage":"ko","glossaryOn":true})"});
  EXPECT_TRUE(subtitle->visible && subtitle->focused && !subtitle->minimized);
  EXPECT_FALSE(main->visible);
  EXPECT_TRUE(main->skip_taskbar);
  EXPECT_TRUE(translator.polling());
}

TEST_F(RealtimeTranslatorCommands, OpeningAgainSendsTheDataAgainButStartsNoSecondPoller) {
  answered_null("show_realtime_translator", kOpenArgs);
  answered_null("show_realtime_translator", kOpenArgs);
  EXPECT_EQ(heard.size(), 2u);
  // The count gives the timers alive now, the log line those ever started, so together they rule
  // out a stop followed by a restart. The space in "timer " keeps timer_remove lines out.
  EXPECT_EQ(f.platform.timer_count(), 1u);
  EXPECT_EQ(f.platform.log_lines("timer ").size(), 1u);
  // Dark every time, whatever theme the rest of the application has.
  EXPECT_EQ(subtitle->scripts, Lines(2, color_theme_script("dark")));
}

TEST_F(RealtimeTranslatorCommands, WithoutTheSubtitleWindowNothingHappens) {
  ASSERT_TRUE(f.platform.destroy_window(kSubtitleWindow));
  f.platform.clear_log();
  // A missing window is answered with null like a success, and main stays visible, so the user
  // still has a window to work in.
  answered_null("show_realtime_translator", kOpenArgs);
  EXPECT_TRUE(f.platform.log().empty());
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(main->visible);
  EXPECT_FALSE(translator.polling());
}

TEST_F(RealtimeTranslatorCommands, ArgumentsOfTheWrongKindAreRefusedBeforeAnythingHappens) {
  struct Case {
    const char* key;
    Json value;
    const char* named;
  };
  // Nothing is converted: an object is not taken for text, neither "true" nor 1 for a boolean, and
  // null does not count as an empty status.
  const Case cases[] = {
      {"supportedLanguageSet", Json{{"en", {"ko"}}}, "supportedLanguageSet"},
      {"glossaryOn", "true", "glossaryOn"},
      {"glossaryOn", 1, "glossaryOn"},
      {"status", nullptr, "status"},
  };
  for (const auto& c : cases) {
    Json args = kOpenArgs;
    args[c.key] = c.value;
    const auto reply = call("show_realtime_translator", args);
    EXPECT_FALSE(reply.ok) << c.key;
    EXPECT_NE(reply.value.get<std::string>().find(std::string("`") + c.named + "`"), std::string::npos)
        << reply.value.dump();
  }
  // The first key read is the one named.
  Json both = kOpenArgs;
  both.erase("status");
  both["glossaryOn"] = "false";
  EXPECT_NE(call("show_realtime_translator", both).value.get<std::string>().find("`status`"), std::string::npos);
  // Further members are no harm.
  Json more = kOpenArgs;
  more["extra"] = 1;
  EXPECT_TRUE(call("show_realtime_translator", more).ok);
  // The one event belongs to the request with the extra member. The refused requests sent none,
  // although some had faults only in the last argument, so the arguments are read in full before
  // anything is done.
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(RealtimeTranslatorCommands, ClosingWhileTranslatingSendsMainToTheRecordingPage) {
  answered_null("show_realtime_translator", kOpenArgs);
  answered_null("realtime_translator_settings_open", Json::object(), kSubtitleWindow);
  heard.clear();
  f.platform.clear_log();

  answered_null("hide_realtime_translator", {{"isTranslating", true}}, kSubtitleWindow);

  // The language list was never opened here, yet its hide is logged: closing hides all three
  // translator windows whatever their state. The polling timer is removed before main comes back.
  EXPECT_EQ(f.platform.log(),
            (Lines{"hide realtime-translator-language", "hide realtime-translator", "hide realtime-translator-settings",
                   "timer_remove 1", "show main", "unminimize main", "focus main", "taskbar main"}));
  // The false check comes ahead of the navigation. The navigation depends on isTranslating: with
  // false, only the check is sent, as the tests further down show.
  EXPECT_EQ(heard, (Lines{"onAudioTranscriptHealthCheck main false", R"(onNavigateUrl main "/voice/recording")"}));
  EXPECT_TRUE(main->visible && main->focused);
  EXPECT_FALSE(main->skip_taskbar);
  EXPECT_FALSE(translator.polling());
}

TEST_F(RealtimeTranslatorCommands, EveryWayBackGivesMainItsTaskbarEntry) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Json>> calls;
    bool polling_after;
  };
  // polling_after also says whether the subtitle window is still showing. History and refresh
  // bring main back but leave the translator open; only the hide command ends it.
  const Case cases[] = {
      {"close when not translating", {{"hide_realtime_translator", {{"isTranslating", false}}}}, false},
      {"view recording",
       {{"realtime_translator_history", Json::object()}, {"hide_realtime_translator", {{"isTranslating", false}}}},
       false},
      {"connection failed: move", {{"realtime_translator_history", Json::object()}}, true},
      {"refresh", {{"realtime_translator_refresh", Json::object()}}, true},
  };
  for (const auto& c : cases) {
    answered_null("show_realtime_translator", kOpenArgs);
    main->position = {40, 30};
    // Without these two, the checks on main below could pass even if the command had done nothing.
    ASSERT_FALSE(main->visible);
    ASSERT_TRUE(main->skip_taskbar);
    for (const auto& [command, args] : c.calls) answered_null(command, args, kSubtitleWindow);
    EXPECT_TRUE(main->visible && main->focused) << c.what;
    EXPECT_FALSE(main->skip_taskbar) << c.what;
    // Shown where it was.
    EXPECT_DOUBLE_EQ(main->position.x, 40) << c.what;
    EXPECT_DOUBLE_EQ(main->position.y, 30) << c.what;
    EXPECT_EQ(translator.polling(), c.polling_after) << c.what;
    EXPECT_EQ(subtitle->visible, c.polling_after) << c.what;
    // Ends the cases that leave the translator open, so the next one starts with no poller
    // running. For the cases already closed it is a harmless second hide.
    translator.hide(false);
  }
}

TEST_F(RealtimeTranslatorCommands, TheDesktopClosingTheSubtitleWindowEndsItLikeItsCloseButton) {
  answered_null("show_realtime_translator", kOpenArgs);
  heard.clear();
  // The fixture's handler only turns the close into a hide. The end of the polling, the return of
  // main and the false check must come from the translator itself. No navigation is heard, so this
  // matches a close with isTranslating false.
  EXPECT_FALSE(f.platform.user_close(kSubtitleWindow));
  EXPECT_FALSE(subtitle->visible);
  EXPECT_FALSE(translator.polling());
  EXPECT_TRUE(main->visible && !main->skip_taskbar);
  EXPECT_EQ(heard, Lines{"onAudioTranscriptHealthCheck main false"});
}

TEST_F(RealtimeTranslatorCommands, HidingTwiceSendsTheFalseCheckTwiceAndStopsNothingTwice) {
  answered_null("hide_realtime_translator", {{"isTranslating", false}}, kSubtitleWindow);
  answered_null("hide_realtime_translator", {{"isTranslating", false}}, kSubtitleWindow);
  EXPECT_EQ(heard, Lines(2, "onAudioTranscriptHealthCheck main false"));
  // The translator was never opened, so there is no timer to remove, while the false check goes
  // out with each hide regardless.
  EXPECT_TRUE(f.platform.log_lines("timer_remove").empty());
  for (const Json& bad : {Json("true"), Json(1), Json(nullptr)}) {
    EXPECT_FALSE(call("hide_realtime_translator", {{"isTranslating", bad}}, kSubtitleWindow).ok) << bad;
  }
  // Still the two from the accepted calls: a refused request sends no check.
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(RealtimeTranslatorCommands, HistoryAsksTheSiteAndRefreshReloadsItsVoicePage) {
  answered_null("show_realtime_translator", kOpenArgs);
  heard.clear();
  // The argument is not needed: the test of the ways back sends this command with an empty object
  // and it is accepted too.
  answered_null("realtime_translator_history", {{"isTranslating", true}}, kSubtitleWindow);
  EXPECT_EQ(heard, Lines{R"(onAudioTranscriptCommand main "history")"});
  answered_null("realtime_translator_refresh", Json::object(), kSubtitleWindow);
  ASSERT_FALSE(main->scripts.empty());
  EXPECT_EQ(main->scripts.back(), "\n            window.location.href=\"/voice\";\n        ");
  // The line breaks and indentation are part of the script: 1 + 12 characters before the
  // statement, 30 for the statement itself, then 1 + 8 after it make 52.
  EXPECT_EQ(main->scripts.back().size(), 52u);
  EXPECT_TRUE(translator.polling());
}

TEST_F(RealtimeTranslatorCommands, TheLanguageListTogglesAndOpensCentredOverTheSubtitleWindow) {
  page_listens(kLanguageWindow, kLanguageData);
  f.platform.clear_log();
  const Json args = {
      {"title", "Select source language"}, {"items", R"([{"id":"en","label":"English"}])"}, {"selected", "en"}};
  answered_null("realtime_translator_language_open", args, kSubtitleWindow);
  // The list gets its data, its theme and its place before it is shown, so it does not appear
  // empty or jump. The first eval is the data event, logged because the page listens.
  EXPECT_EQ(f.platform.log(), (Lines{"no_decorations realtime-translator-language", "eval realtime-translator-language",
                                     "eval realtime-translator-language", "position realtime-translator-language",
                                     "show realtime-translator-language", "focus realtime-translator-language"}));
  EXPECT_EQ(list->scripts.back(), color_theme_script("dark"));
  // Centred on the subtitle window: 100 + (560 - 240) / 2 = 260 across, and 200 + (245 - 316) / 2
  // = 164.5 down. The list is taller than the window, so it starts above it.
  EXPECT_DOUBLE_EQ(list->position.x, 260);
  EXPECT_DOUBLE_EQ(list->position.y, 165);  // 164.5, landed on the pixel below
  EXPECT_EQ(heard, Lines{"onRealtimeTranslatorLanguageData realtime-translator-language "
                         R"({"title":"Select source language","items":"[{\"id\":\"en\",\"label\":\"English\"}]",)"
                         R"("selected":"en"})"});
  EXPECT_FALSE(list->decorations);

  // Showing: a second press hides it and sends nothing.
  heard.clear();
  f.platform.clear_log();
  answered_null("realtime_translator_language_open", args, kSubtitleWindow);
  EXPECT_EQ(f.platform.log(), Lines{"hide realtime-translator-language"});
  EXPECT_TRUE(heard.empty());

  // Without the subtitle window it opens where it was.
  ASSERT_TRUE(f.platform.destroy_window(kSubtitleWindow));
  list->position = {7, 9};
  // Centring has nothing to go by now, but that does not stop the opening: the command still
  // answers null and the list is shown.
  answered_null("realtime_translator_language_open", args, "main");
  EXPECT_TRUE(list->visible);
  EXPECT_DOUBLE_EQ(list->position.x, 7);
}

TEST_F(RealtimeTranslatorCommands, AListOpeningGivesOneChoice) {
  const Json args = {{"title", "t"}, {"items", "[]"}, {"selected", "en"}};
  answered_null("realtime_translator_language_open", args, kSubtitleWindow);
  heard.clear();
  // The choice is sent to the subtitle window, not back to the list that made it, and the list is
  // then closed by a close request.
  answered_null("realtime_translator_language_select", {{"selected", "zh-TW"}}, kLanguageWindow);
  EXPECT_EQ(heard, Lines{R"(onRealtimeTranslatorLanguageSelect realtime-translator "zh-TW")"});
  EXPECT_FALSE(list->visible);  // the close request became a hide
  // A second click while the list was closing, or a choice with no list shown: nothing more.
  answered_null("realtime_translator_language_select", {{"selected", "ja"}}, kLanguageWindow);
  EXPECT_EQ(heard.size(), 1u);

  // Closed by its own button, or toggled away: no choice comes of that opening.
  answered_null("realtime_translator_language_open", args, kSubtitleWindow);
  answered_null("realtime_translator_language_close", Json::object(), kLanguageWindow);
  answered_null("realtime_translator_language_select", {{"selected", "ja"}}, kLanguageWindow);
  answered_null("realtime_translator_language_open", args, kSubtitleWindow);
  // The list is showing, so this press hides it. It sends no data event and takes the unused
  // choice with it.
  answered_null("realtime_translator_language_open", args, kSubtitleWindow);
  answered_null("realtime_translator_language_select", {{"selected", "ja"}}, kLanguageWindow);
  // One choice from the start of the test plus one data event for each of the two openings since;
  // the toggle and the two late choices add nothing.
  EXPECT_EQ(heard.size(), 3u);  // the two data events only
  // A new opening gives a new choice.
  answered_null("realtime_translator_language_open", args, kSubtitleWindow);
  // The earlier closings do not block this: the right to choose is renewed by each opening.
  answered_null("realtime_translator_language_select", {{"selected", "ko"}}, kLanguageWindow);
  EXPECT_EQ(heard.back(), R"(onRealtimeTranslatorLanguageSelect realtime-translator "ko")");
}

TEST_F(RealtimeTranslatorCommands, TheSettingsPanelOpensCentredDarkAndAtItsTopMenu) {
  page_listens(kSettingsWindow, kSettingsData);
  f.platform.clear_log();
  // The command takes no arguments, and a member it does not know is passed over.
  answered_null("realtime_translator_settings_open", {{"ignored", 1}}, kSubtitleWindow);
  EXPECT_EQ(f.platform.log(), (Lines{"no_decorations realtime-translator-settings", "eval realtime-translator-settings",
                                     "eval realtime-translator-settings", "position realtime-translator-settings",
                                     "show realtime-translator-settings", "focus realtime-translator-settings"}));
  EXPECT_EQ(heard, Lines{"onRealtimeTranslatorSettingsData realtime-translator-settings null"});
  EXPECT_DOUBLE_EQ(settings->position.x, 260);
  // 200 + (245 - 260) / 2 = 192.5, which lands on pixel 193.
  EXPECT_DOUBLE_EQ(settings->position.y, 193);

  // Open already, dragged away: back to the centre, back to the top menu, only focused.
  settings->position = {900, 900};
  f.platform.clear_log();
  // Unlike the language list, a second opening is no toggle: the panel stays up, is centred again
  // and is sent its data event again.
  answered_null("realtime_translator_settings_open", Json::object(), kSubtitleWindow);
  EXPECT_DOUBLE_EQ(settings->position.y, 193);
  EXPECT_TRUE(f.platform.log_lines("show").empty());
  EXPECT_EQ(f.platform.log_lines("focus"), Lines{"focus realtime-translator-settings"});
  EXPECT_EQ(heard.size(), 2u);

  answered_null("realtime_translator_settings_close", Json::object(), kSettingsWindow);
  EXPECT_FALSE(settings->visible);
  // Closing a panel that is already hidden is answered with null as well.
  answered_null("realtime_translator_settings_close", Json::object(), kSettingsWindow);
}

TEST_F(RealtimeTranslatorCommands, TheSettingsChoiceIsRelayedToTheSubtitleWindowOnly) {
  // The request names textSize first, yet the relayed payload has viewType first: the order is
  // fixed by the payload builder.
  answered_null("realtime_translator_settings_select", {{"textSize", "lg"}, {"viewType", "trans"}}, kSettingsWindow);
  EXPECT_EQ(heard,
            Lines{R"(onRealtimeTranslatorSettingsSelect realtime-translator {"viewType":"trans","textSize":"lg"})"});
  EXPECT_FALSE(subtitle->visible);  // hidden it was, hidden it stays

  const auto missing = call("realtime_translator_settings_select", {{"viewType", "all"}}, kSettingsWindow);
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.value.get<std::string>().find("textSize"), std::string::npos);
  // Both members are at fault, viewType by its kind and textSize by its absence. Reading stops at
  // the first, so only viewType is named.
  const auto both = call("realtime_translator_settings_select", {{"viewType", 3}}, kSettingsWindow);
  EXPECT_NE(both.value.get<std::string>().find("viewType"), std::string::npos);
  EXPECT_EQ(both.value.get<std::string>().find("textSize"), std::string::npos);
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(RealtimeTranslatorCommands, PollingRunsFromOpeningToClosing) {
  answered_null("show_realtime_translator", kOpenArgs);
  heard.clear();
  // Outside the subtitle window, which starts at 100, 200. The leave this causes does not show in
  // heard, because the fixture does not listen for the mouse events.
  f.platform.set_pointer({10, 10});
  now += std::chrono::milliseconds(50);
  f.platform.fire_timers();
  // The clock now stands at 3.05 s since the opening, past the three-second interval, so exactly
  // one true check is due.
  now += std::chrono::seconds(3);
  f.platform.fire_timers();
  EXPECT_EQ(heard, Lines{"onAudioTranscriptHealthCheck main true"});
  answered_null("hide_realtime_translator", {{"isTranslating", false}}, kSubtitleWindow);
  // Long enough for another check: a timer that outlived the hide would add a true after the
  // false.
  now += std::chrono::seconds(3);
  f.platform.fire_timers();
  // The false is the last word until the window opens again.
  EXPECT_EQ(heard.back(), "onAudioTranscriptHealthCheck main false");
}

}  // namespace
}  // namespace zarevo::realtime_translator
