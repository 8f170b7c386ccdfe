// How the application ends and what closing a window does, on the recording platform: the
// quit choice, start at logon and its one-time alert, where the close came from, and the
// close codes of the website-language lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/locale.h"
#include "app/process_state.h"
#include "app/store.h"
#include "app_fixture.h"
#include "lifecycle/events.h"
#include "shell/testing/temp_folder.h"
#include "windows/language.h"
#include "windows/webview_window.h"

namespace zarevo {
namespace {

namespace fs = std::filesystem;
using shell::Json;
using testing::CapturedReports;
using testing::FakeApp;
using testing::ScopedEnv;

constexpr const char* kAccountHost = "accounts.zarevo.test";

// What the replaced start-at-logon query answers. Failed is a status of false that carries an
// error text, which has to be told apart from a plain Off.
enum class Autostart { On, Off, Failed };
enum class Flag { Absent, True, Text };  // skipAutostartAlert: missing, true, "true"
enum class Source {
  MainClose,               // main's close button, signed in, on the site
  QuitItem,                // the quit item of a menu: an exit request of the application
  WelcomeClose,            // welcome's close button
  OtherClose,              // the close button of a declared window (setting)
  System,                  // a signal or the end of the session
  MainCloseSignedOut,      // main's close button while signed out
  MainCloseOnAccountSite,  // main's close button, signed in, on the account site
};
enum class Outcome {
  Ends,               // the application ends with 0, nothing asked
  Prompt,             // the start-at-logon alert, shown once
  Dialog,             // the exit dialog, welcome hidden
  DialogWelcomeKept,  // the exit dialog, welcome left as it was
  Background,         // main and the website views hidden, still running
  Hidden,             // only the closed window hidden
};

const char* name(Source s) {
  switch (s) {
    case Source::MainClose:
      return "main close";
    case Source::QuitItem:
      return "quit item";
    case Source::WelcomeClose:
      return "welcome close";
    case Source::OtherClose:
      return "setting close";
    case Source::System:
      return "system";
    case Source::MainCloseSignedOut:
      return "main close signed out";
    case Source::MainCloseOnAccountSite:
      return "main close on the account site";
  }
  return "?";
}

// One run of the application on the recording platform with a store and start at logon as
// asked, and every kind of window there is.
class World {
public:
  // The order matters: the process state and the store file are set before the handlers are
  // installed, and the log is cleared last, so that a test sees only what its own action caused.
  World(std::optional<std::string> quit_type, Autostart autostart, Flag flag, EventServices extra = {}) {
    process_state().intercept_exit.set(true);
    process_state().close_source.set("");
    process_state().logged_in.set(true);
    Json stored = Json::object();
    // Without a value the key is left out altogether, so a missing quit choice and an empty one
    // are two different cases.
    if (quit_type) stored["quitType"] = *quit_type;
    if (flag == Flag::True) stored["skipAutostartAlert"] = true;
    if (flag == Flag::Text) stored["skipAutostartAlert"] = "true";
    fs::create_directories(temp.path);
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before Stores is created over the folder.
    std::ofstream(store_file()) << stored.dump();
    initial_store = stored;

    f.add("welcome", true);
    // This host does not contain the account host, so closing main counts as a close on the site
    // until a test changes the address.
    f.add("main", true).url = "https://didu.zarevo.test/";
    for (const char* label : {"popup", "original", "translate", "mini", "capture-0", "history", "setting",
                              "realtime-translator", "account", "website-language"}) {
      f.add(label, true);
    }
    // These two are added without being shown, so if one is visible later, the handlers have shown
    // it.
    for (const char* label : {"exit", "auto-start-alert"}) f.add(label);

    EventServices services = std::move(extra);
    services.stores = std::make_shared<shell::store::Stores>(temp.path);
    // The choice is captured by value because the services keep this function after the
    // constructor has returned.
    services.autostart_enabled = [autostart] {
      if (autostart == Autostart::Failed) return shell::autostart::Status{false, "cannot read the entry"};
      return shell::autostart::Status{autostart == Autostart::On, std::nullopt};
    };
    // A test may bring its own language texts through extra; the real ones are loaded only when it
    // has not.
    if (!services.i18n) services.i18n = load_i18n;
    services.account_host = kAccountHost;
    install_event_handlers(f.app, std::move(services));
    // Target and raw payload are joined into one string, so a single comparison covers the
    // receiver and the exact text. An event without a target is noted as "*".
    f.app.listen("onLogClick",
                 [this](const shell::Event& e) { clicks.push_back(e.target.value_or("*") + " " + e.payload_text); });
    f.platform.clear_log();
  }
  // The process-wide state goes back to how a start leaves it, for the tests that follow.
  ~World() {
    process_state().intercept_exit.set(true);
    process_state().close_source.set("");
    process_state().logged_in.set(false);
  }

  // Each source enters where it would in use: closes through the window on the platform, the quit
  // item through the application, and the end of a session through the platform.
  void act(Source source) {
    switch (source) {
      case Source::MainClose:
        f.platform.user_close("main");
        break;
      case Source::QuitItem:
        f.app.request_exit(0);
        break;
      case Source::WelcomeClose:
        f.platform.user_close("welcome");
        break;
      case Source::OtherClose:
        f.platform.user_close("setting");
        break;
      case Source::System:
        f.platform.end_session(0);
        break;
      case Source::MainCloseSignedOut:
        // The constructor signs in, so being signed out has to be set here, just before the close.
        process_state().logged_in.set(false);
        f.platform.user_close("main");
        break;
      case Source::MainCloseOnAccountSite:
        f.platform.window("main")->url = "https://accounts.zarevo.test/profile";
        f.platform.user_close("main");
        break;
    }
  }

  fs::path store_file() const { return temp.path / kStoreName; }
  // Read from disk on each call, so it shows what has really been saved and not what is held in
  // memory.
  Json store() const { return Json::parse(shell::testing::read_text(store_file())); }
  // A window that no longer exists counts as not visible. Where hidden and destroyed must be told
  // apart, exists() has to be checked as well.
  bool visible(const std::string& label) { return f.platform.is_visible(label).value_or(false); }
  bool exists(const std::string& label) { return f.platform.has_window(label); }
  bool focused(const std::string& label) {
    const auto* w = f.platform.window(label);
    return w && w->focused;
  }

  shell::testing::TempFolder temp;
  FakeApp f;
  Json initial_store;
  std::vector<std::string> clicks;  // "<target> <payload>"
};

// One row stands for every combination of its four lists, all with the same outcome. The row for
// "terminate" with the flag set has 1 x 1 x 1 x 2 = 2 runs, the first row 7 x 3 x 3 x 2 = 126.
struct QuitCase {
  std::vector<std::optional<std::string>> quit_types;
  std::vector<Autostart> autostarts;
  std::vector<Flag> flags;
  std::vector<Source> sources;
  Outcome outcome;
};

// Only the exact texts "background" and "terminate" skip the question. A missing or empty value,
// another letter case, a stray space and an unknown word all lead to the dialog.
const std::vector<std::optional<std::string>> kAsking = {"answer",      std::nullopt,  "",    "Terminate",
                                                         " background", "background ", "quit"};
// A sample of each kind of choice, for the sources where the choice must make no difference.
const std::vector<std::optional<std::string>> kEveryQuitType = {"answer", "background", "terminate", std::nullopt,
                                                                "Terminate"};
const std::vector<Autostart> kEveryAutostart = {Autostart::On, Autostart::Off, Autostart::Failed};
const std::vector<Flag> kEveryFlag = {Flag::Absent, Flag::True, Flag::Text};
// The two sources for which the stored quit choice decides what happens.
const std::vector<Source> kExitRequests = {Source::MainClose, Source::QuitItem};

TEST(RunAndWindowEvents, QuitChoiceStartAtLogonAlertFlagAndCloseSourceDecideHowTheApplicationEnds) {
  // The rows for "terminate" show when the alert is due: start at logon is known to be off and the
  // flag is not the boolean true. The text "true" does not count as set, and a failed query ends
  // the application without asking. Signed out, on the account site, from welcome or from the
  // system, the quit choice is not consulted.
  const std::vector<QuitCase> cases = {
      {kAsking, kEveryAutostart, kEveryFlag, kExitRequests, Outcome::Dialog},
      {{"background"}, kEveryAutostart, kEveryFlag, {Source::MainClose}, Outcome::Background},
      {{"background"}, kEveryAutostart, kEveryFlag, {Source::QuitItem}, Outcome::DialogWelcomeKept},
      {{"terminate"}, {Autostart::Off}, {Flag::Absent, Flag::Text}, kExitRequests, Outcome::Prompt},
      {{"terminate"}, {Autostart::Off}, {Flag::True}, kExitRequests, Outcome::Ends},
      {{"terminate"}, {Autostart::On, Autostart::Failed}, kEveryFlag, kExitRequests, Outcome::Ends},
      {kEveryQuitType,
       kEveryAutostart,
       kEveryFlag,
       {Source::WelcomeClose, Source::System, Source::MainCloseSignedOut, Source::MainCloseOnAccountSite},
       Outcome::Ends},
      {kEveryQuitType, kEveryAutostart, kEveryFlag, {Source::OtherClose}, Outcome::Hidden},
  };
  // One capture spans the whole table, so the check at the end covers all combinations together.
  CapturedReports reports;
  for (const auto& c : cases) {
    for (const auto& quit_type : c.quit_types) {
      for (const auto autostart : c.autostarts) {
        for (const auto flag : c.flags) {
          for (const auto source : c.sources) {
            SCOPED_TRACE(::testing::Message()
                         << "quitType " << (quit_type ? "\"" + *quit_type + "\"" : "missing") << ", autostart "
                         << static_cast<int>(autostart) << ", flag " << static_cast<int>(flag) << ", " << name(source));
            // A new world for each combination, because an action changes windows, store and
            // process state, which would carry over into the next one.
            World w(quit_type, autostart, flag);
            w.act(source);
            const Outcome o = c.outcome;

            // No exit code means that the application is still running.
            EXPECT_EQ(w.f.platform.exit_code(), o == Outcome::Ends ? std::optional<int>(0) : std::nullopt);
            if (o == Outcome::Hidden) {
              EXPECT_FALSE(w.visible("setting"));
              // Closing the setting window is no exit request, so the secondary windows stay as
              // they were.
              EXPECT_TRUE(w.exists("popup") && w.visible("mini") && w.visible("main") && w.visible("history"));
            } else {
              // Every exit request, also one that goes ahead, first clears the secondary windows.
              EXPECT_FALSE(w.exists("popup"));
              for (const char* label : {"mini", "capture-0", "history", "setting", "account", "website-language"}) {
                EXPECT_FALSE(w.visible(label)) << label;
              }
              // The realtime translator is the one helper window left on screen; original and
              // translate may be hidden but are not destroyed.
              EXPECT_TRUE(w.visible("realtime-translator"));
              EXPECT_TRUE(w.exists("original") && w.exists("translate"));
            }
            EXPECT_EQ(w.visible("exit"), o == Outcome::Dialog || o == Outcome::DialogWelcomeKept);
            EXPECT_EQ(w.focused("exit"), o == Outcome::Dialog || o == Outcome::DialogWelcomeKept);
            EXPECT_EQ(w.visible("auto-start-alert"), o == Outcome::Prompt);
            EXPECT_EQ(w.focused("auto-start-alert"), o == Outcome::Prompt);
            // Once a request has been held back, the source reads "menu" whatever started it. A
            // later exit request is therefore not mistaken for a close of main.
            if (o != Outcome::Ends && o != Outcome::Hidden) {
              EXPECT_EQ(process_state().close_source.get(), "menu");
            }
            if (o == Outcome::Dialog) {
              EXPECT_FALSE(w.visible("welcome"));
            }
            // The plain dialog hides welcome, but with the choice "background" welcome stays,
            // whether the application goes to the background or asks.
            if (o == Outcome::DialogWelcomeKept || o == Outcome::Background) {
              EXPECT_TRUE(w.visible("welcome"));
            }
            if (o == Outcome::Background) {
              EXPECT_FALSE(w.visible("main") || w.visible("original") || w.visible("translate"));
              // Hidden main also leaves the taskbar, so no button of it remains there.
              EXPECT_TRUE(w.f.platform.window("main")->skip_taskbar);
            } else if (o != Outcome::Ends) {
              EXPECT_TRUE(w.visible("main"));
            }

            Json expected_store = w.initial_store;
            // Only showing the alert writes to the store. It sets the boolean true, also over the
            // text "true", and leaves quitType as it was.
            if (o == Outcome::Prompt) expected_store["skipAutostartAlert"] = true;
            EXPECT_EQ(w.store(), expected_store);
            const std::vector<std::string> prompt_click = {R"(main {"zqj":"desktop","area":"pop.autolaunch"})"};
            // The click is reported to main exactly when the alert is shown; no other outcome
            // sends one.
            EXPECT_EQ(w.clicks, o == Outcome::Prompt ? prompt_click : std::vector<std::string>{});
          }
        }
      }
    }
  }
  // No window operation was refused on the way.
  EXPECT_EQ(reports.messages(), std::vector<std::string>{});
}

TEST(RunAndWindowEvents, TheStartAtLogonAlertShowsOnceAndTheNextExitEnds) {
  World w("terminate", Autostart::Off, Flag::Absent);
  w.f.app.request_exit(0);
  ASSERT_TRUE(w.visible("auto-start-alert"));
  // The flag is saved when the alert is shown, not when it is answered, so an alert that is
  // ignored still counts as shown.
  EXPECT_EQ(w.store()["skipAutostartAlert"], true);
  EXPECT_FALSE(w.f.platform.exit_code());

  // Nothing but the stored flag differs from the first request, and this time the application ends
  // without a second click report.
  w.f.app.request_exit(0);
  EXPECT_EQ(w.f.platform.exit_code(), 0);
  EXPECT_EQ(w.clicks.size(), 1u);
}

TEST(RunAndWindowEvents, BackgroundHidesOnlyWhenTheExitCameFromMainsCloseButton) {
  World w("background", Autostart::On, Flag::Absent);
  // This close moves the source on to "menu", which the second half of the test depends on.
  w.act(Source::MainClose);
  EXPECT_FALSE(w.visible("main"));
  EXPECT_EQ(process_state().close_source.get(), "menu");

  // The same choice from the quit item asks, since close_source is no longer "window".
  w.f.app.request_exit(0);
  EXPECT_TRUE(w.visible("exit"));
  EXPECT_FALSE(w.f.platform.exit_code());
}

TEST(RunAndWindowEvents, WithoutMainOrAfterExitAppEveryExitRequestGoesAhead) {
  {
    World w("answer", Autostart::Off, Flag::Absent);
    // Without main there is nothing to hold the exit back for: no dialog is shown, and the source
    // keeps its empty start value.
    w.f.platform.destroy_window("main");
    w.f.app.request_exit(0);
    EXPECT_EQ(w.f.platform.exit_code(), 0);
    EXPECT_FALSE(w.visible("exit"));
    EXPECT_EQ(process_state().close_source.get(), "");
  }
  {
    World w("answer", Autostart::Off, Flag::Absent);
    // Here main still exists; exit_app() gets through by switching intercept_exit off, so the
    // choice "answer" is not asked about.
    exit_app(w.f.app);
    EXPECT_EQ(w.f.platform.exit_code(), 0);
    EXPECT_FALSE(process_state().intercept_exit.get());
    EXPECT_FALSE(w.visible("exit"));
  }
}

TEST(RunAndWindowEvents, ASystemRequestEndsAndLaterRequestsAreNoLongerIntercepted) {
  World w("answer", Autostart::Off, Flag::Absent);
  w.act(Source::System);
  EXPECT_EQ(w.f.platform.exit_code(), 0);
  // With the interception off, a request that follows the system's cannot bring up the exit dialog
  // and hold up the end of the session.
  EXPECT_FALSE(process_state().intercept_exit.get());
  EXPECT_EQ(w.f.platform.open_dialog_count(), 0u);
}

TEST(RunAndWindowEvents, ClosingMainInFullScreenLeavesItBeforeHiding) {
  World w("answer", Autostart::On, Flag::Absent);
  w.f.platform.window("main")->fullscreen = true;
  w.act(Source::MainClose);
  const auto& log = w.f.platform.log();
  const auto leave = std::find(log.begin(), log.end(), "unfullscreen main");
  const auto first_hide = std::find(log.begin(), log.end(), "hide mini");
  ASSERT_NE(leave, log.end());
  // Both iterators point into the same log, so the smaller one is the earlier operation: full
  // screen is left before mini is hidden.
  EXPECT_LT(leave, first_hide);
  EXPECT_FALSE(w.f.platform.window("main")->fullscreen);
  EXPECT_TRUE(w.visible("exit"));
}

TEST(RunAndWindowEvents, OnlyPagesWhoseHostContainsTheAccountHostEndTheApplication) {
  struct Case {
    const char* url;
    bool ends;
  };
  // The account host may be any part of the page's host, so a subdomain of it matches too. The
  // same text in the path does not, and an address without a host goes by the quit choice, here
  // the dialog.
  const Case cases[] = {
      {"https://accounts.zarevo.test/profile", true},
      {"https://login.accounts.zarevo.test/", true},
      {"https://didu.zarevo.test/accounts.zarevo.test", false},  // in the path only
      {"https://didu.zarevo.test/", false},
      {"about:blank", false},  // no host: the quit choice decides
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    World w("answer", Autostart::On, Flag::Absent);
    w.f.platform.window("main")->url = c.url;
    w.f.platform.user_close("main");
    EXPECT_EQ(w.f.platform.exit_code(), c.ends ? std::optional<int>(0) : std::nullopt);
    EXPECT_EQ(w.visible("exit"), !c.ends);
    EXPECT_EQ(w.exists("main"), !c.ends);  // the close goes ahead only when the application ends
  }
}

// --- closing single windows -------------------------------------------------------------

struct LanguageCase {
  const char* language;
  const char* title_key;  // the title the window carries, from the same language file
  const char* code;
};

TEST(RunAndWindowEvents, WebsiteLanguageCloseCodesFollowTheTitleInTheSystemsLanguage) {
  const LanguageCase cases[] = {
      {"en", "DESKTOP_SELECT_SORLANG", "lag.sordropdown"},    {"en", "DESKTOP_SELECT_TARLANG", "lag.tgtdropdown"},
      {"ko", "DESKTOP_SELECT_SORLANG", "lag.sordropdown"},    {"ja", "DESKTOP_SELECT_TARLANG", "lag.tgtdropdown"},
      {"zh_TW", "DESKTOP_SELECT_SORLANG", "lag.sordropdown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.title_key);
    // Set before the world is built and kept until after it is gone, so the handlers and the title
    // below work with the same language.
    const ScopedEnv env{{"LANGUAGE", c.language}};
    World w("answer", Autostart::On, Flag::Absent);
    // Hidden first, so that the later check proves that closing the language list brings main
    // back.
    w.f.platform.window("main")->visible = false;
    w.f.platform.set_title("website-language", load_i18n()["desktop"][c.title_key].get<std::string>());

    // False means that the close was held back: the window is only hidden and can be shown again.
    EXPECT_FALSE(w.f.platform.user_close("website-language"));
    EXPECT_EQ(w.clicks, std::vector<std::string>{std::string(R"(main {"zqj":"web","area":")") + c.code + "\"}"});
    EXPECT_FALSE(w.visible("website-language"));
    EXPECT_TRUE(w.visible("main") && w.focused("main"));
    EXPECT_FALSE(w.f.platform.window("main")->skip_taskbar);
  }
}

TEST(RunAndWindowEvents, AnotherLanguagesOrAnAlteredTitleCountsAsTheTargetList) {
  const ScopedEnv env{{"LANGUAGE", "en"}};
  // The title has to equal the source list's text in the current language to the letter. An empty
  // title, a small first letter, a trailing space or the Korean text under English all give the
  // code of the target list.
  for (const char* title : {"", "select source language", "Select source language ", "소스 언어 선택"}) {
    SCOPED_TRACE(title);
    World w("answer", Autostart::On, Flag::Absent);
    w.f.platform.set_title("website-language", title);
    w.f.platform.user_close("website-language");
    EXPECT_EQ(w.clicks, std::vector<std::string>{R"(main {"zqj":"web","area":"lag.tgtdropdown"})"});
  }
}

TEST(RunAndWindowEvents, WithoutTheSourceListTextNoCodeIsSentButTheWindowStillHides) {
  EventServices services;
  // The "desktop" group is there but holds no texts, so the title has nothing to be compared with.
  // The failure gives one report and no click, and must not keep the window from hiding.
  services.i18n = [] { return Json{{"desktop", Json::object()}}; };
  World w("answer", Autostart::On, Flag::Absent, services);
  CapturedReports reports;
  w.f.platform.user_close("website-language");
  EXPECT_TRUE(w.clicks.empty());
  EXPECT_EQ(reports.all().size(), 1u);
  EXPECT_FALSE(w.visible("website-language"));
  EXPECT_TRUE(w.focused("main"));
}

TEST(RunAndWindowEvents, AccountPopupAndPlainWindowsCloseAsEachOfThemShould) {
  {
    World w("answer", Autostart::On, Flag::Absent);
    w.f.platform.window("main")->visible = false;
    // The account window is only hidden, and main comes forward in its place even though it was
    // hidden before.
    EXPECT_FALSE(w.f.platform.user_close("account"));
    EXPECT_FALSE(w.visible("account"));
    EXPECT_TRUE(w.visible("main") && w.focused("main"));
  }
  {
    World w("answer", Autostart::On, Flag::Absent);
    // The popup is the exception: its close goes ahead and destroys it, without a click report and
    // without ending the application.
    EXPECT_TRUE(w.f.platform.user_close("popup"));
    EXPECT_FALSE(w.exists("popup"));
    EXPECT_TRUE(w.clicks.empty());
    EXPECT_FALSE(w.f.platform.exit_code());
  }
  for (const char* label : {"mini", "history", "capture-0", "realtime-translator", "exit"}) {
    SCOPED_TRACE(label);
    World w("answer", Autostart::On, Flag::Absent);
    // The exit dialog starts hidden, so each window is shown first; otherwise its check for being
    // hidden would prove nothing.
    w.f.platform.show(label);
    EXPECT_FALSE(w.f.platform.user_close(label));
    EXPECT_TRUE(w.exists(label));
    EXPECT_FALSE(w.visible(label));
    EXPECT_TRUE(w.visible("welcome") && w.visible("main"));
    // Unlike the account and language windows, these do not hand the focus to main when they
    // close.
    EXPECT_FALSE(w.focused("main"));
  }
}

TEST(RunAndWindowEvents, OtherWindowEventsLeaveEveryWindowAlone) {
  World w("answer", Autostart::On, Flag::Absent);
  w.f.platform.change_theme("main", shell::Theme::Dark);
  w.f.platform.destroy_window("history");
  // Cleared after the first two events because destroying a window is an operation of the test
  // itself. The empty log speaks for the system theme change, the missing exit code for all three.
  w.f.platform.clear_log();
  w.f.platform.change_system_theme(shell::Theme::Dark);
  EXPECT_TRUE(w.f.platform.log().empty());
  EXPECT_FALSE(w.f.platform.exit_code());
}

}  // namespace
}  // namespace zarevo
