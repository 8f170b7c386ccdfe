// The menu bar and the tray menu per language and sign-in state, the clicks of their items,
// and the tray icon's visibility, on the recording platform.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/locale.h"
#include "app/process_state.h"
#include "app/utils.h"
#include "app_fixture.h"
#include "commands/command_table.h"
#include "commands/commands.h"
#include "main_window/listeners.h"
#include "main_window/menu.h"
#include "windows/webview_window.h"

namespace zarevo {
namespace {

using shell::EditCommand;
using shell::Json;
using shell::Menu;
using shell::MenuEntry;
using testing::CapturedReports;
using testing::FakeApp;
using testing::ScopedEnv;

// The navigation rule is the program's own global: a test that changes it puts the start value
// back even when an assertion ends it early.
struct HistoryNavRestored {
  // Sets true outright instead of a saved copy, so the restore is right only as long as the rule
  // starts out true. Being a destructor, it also runs when an ASSERT returns from the test.
  ~HistoryNavRestored() { process_state().history_nav_enabled.set(true); }
};

// A failed read records a non-fatal failure with the file's own error and yields an empty object,
// so the caller runs on and never dereferences an empty optional. The result is a copy that a test
// may edit freely.
Json texts_of(const char* code) {
  auto file = read_language_file(language_files(), code);
  EXPECT_TRUE(file.texts) << file.error;
  return file.texts.value_or(Json::object());
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a command is added.
const char* edit_name(EditCommand command) {
  switch (command) {
    case EditCommand::Undo:
      return "undo";
    case EditCommand::Redo:
      return "redo";
    case EditCommand::Cut:
      return "cut";
    case EditCommand::Copy:
      return "copy";
    case EditCommand::Paste:
      return "paste";
    case EditCommand::SelectAll:
      return "select-all";
  }
  // Reached only by a value outside the cases above; it shows up as "<?>=" in the compared lines.
  return "?";
}

// One line per entry: "id=text", "---", "<edit>=text", "[text]" for a submenu; a disabled
// entry ends in " (off)".
std::vector<std::string> lines(const Menu& menu) {
  // Entries of a submenu are not descended into; a test compares them by passing the result of
  // submenu().
  std::vector<std::string> out;
  for (const auto& e : menu) {
    std::string line;
    switch (e.kind) {
      case MenuEntry::Kind::Item:
        line = e.id + "=" + e.text;
        break;
      case MenuEntry::Kind::Separator:
        line = "---";
        break;
      case MenuEntry::Kind::Submenu:
        line = "[" + e.text + "]";
        break;
      case MenuEntry::Kind::Edit:
        // The command is part of the line, so an entry with the right label but the wrong command
        // still fails the comparison.
        line = std::string("<") + edit_name(e.edit) + ">=" + e.text;
        break;
    }
    // Applied after the switch, so it marks an entry of whatever kind: a disabled history_back
    // ends in " (off)" just as a disabled submenu would.
    if (!e.enabled) line += " (off)";
    out.push_back(line);
  }
  return out;
}

// Returns a reference into the bar, so the bar must outlive its use. A wrong index or an entry of
// another kind adds a failure and yields an empty menu, and the comparison that follows then fails
// without crashing.
const Menu& submenu(const Menu& bar, std::size_t index) {
  // Static because a reference to it leaves the function.
  static const Menu none;
  // The size is tested first, so bar[index] is not evaluated past the end.
  if (index >= bar.size() || bar[index].kind != MenuEntry::Kind::Submenu) {
    ADD_FAILURE() << "no submenu at " << index;
    return none;
  }
  return bar[index].entries;
}

using Lines = std::vector<std::string>;

// --- the menus per language and state -----------------------------------------------------

struct BarCase {
  // The bar list holds the top level as lines() prints it; the other three hold the entries inside
  // the submenus.
  const char* code;
  bool signed_in;
  Lines bar;
  Lines home;
  Lines move;  // empty: no Move submenu
  Lines edit;
};

// Each case fixes the whole text and order of the bar and its submenus, so a label, an id or a
// separator that moves fails here.
TEST(MainMenu, LabelsAndItemsFollowLanguageAndSignIn) {
  const BarCase cases[] = {
      {"en",
       false,
       {"history_back=\u3008", "history_forward=\u3009", "[Home]", "[Edit]"},
       {"version=Zarevo Didu Information", "---", "setting=Settings", "move-web=Open Zarevo Didu Web", "login=Log In",
        "---", "quit=Exit"},
       {},
       {"<cut>=Cut", "<copy>=Copy", "<paste>=Paste", "<select-all>=Select all"}},
      {"en",
       true,
       {"history_back=\u3008", "history_forward=\u3009", "[Home]", "[Move]", "[Edit]"},
       {"version=Zarevo Didu Information", "---", "setting=Settings", "move-web=Open Zarevo Didu Web", "logout=Log out",
        "---", "quit=Exit"},
       {"text=Text translation", "image=Image translation", "docs=Document translation", "voice=Voice translation",
        "website=Website translation", "---", "screen_capture=Capture and Translate Image", "---",
        "account=Account Management", "translation=Translation Management"},
       {"<cut>=Cut", "<copy>=Copy", "<paste>=Paste", "<select-all>=Select all"}},
      {"ko",
       true,
       {"history_back=\u3008", "history_forward=\u3009", "[홈]", "[이동]", "[편집]"},
       {"version=Zarevo Didu 정보", "---", "setting=설정", "move-web=Zarevo Didu 웹 열기", "logout=로그아웃", "---",
        "quit=종료"},
       {"text=텍스트 번역", "image=이미지 번역", "docs=문서 번역", "voice=음성 번역", "website=웹사이트 번역", "---",
        "screen_capture=캡처 후 이미지 번역", "---", "account=계정 관리", "translation=번역 관리"},
       {"<cut>=잘라내기", "<copy>=복사", "<paste>=붙여넣기", "<select-all>=모두 선택"}},
      {"tw",
       false,
       {"history_back=\u3008", "history_forward=\u3009", "[首頁]", "[編輯]"},
       {"version=關於Zarevo Didu", "---", "setting=設定", "move-web=開啟Zarevo Didu網頁版", "login=登入", "---",
        "quit=結束"},
       {},
       {"<cut>=剪下", "<copy>=複製", "<paste>=貼上", "<select-all>=全選"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + (c.signed_in ? " signed in" : " signed out"));
    // The navigation rule is passed as true, so no line carries " (off)"; the rule has its own
    // test below.
    const Menu bar = main_menu(texts_of(c.code), c.signed_in, true);
    EXPECT_EQ(lines(bar), c.bar);
    EXPECT_EQ(lines(submenu(bar, 2)), c.home);
    // Move shifts Edit by one. Signed out, the indexes are 0 back, 1 forward, 2 Home, 3 Edit;
    // signed in, Move takes 3 and Edit becomes 4.
    if (c.move.empty()) {
      EXPECT_EQ(lines(submenu(bar, 3)), c.edit);
    } else {
      EXPECT_EQ(lines(submenu(bar, 3)), c.move);
      EXPECT_EQ(lines(submenu(bar, 4)), c.edit);
    }
  }
}

// The four combinations amount to enabled = not signed in, or rule. Only signed in with the rule
// off disables the two items.
TEST(MainMenu, HistoryItemsFollowTheNavigationRuleOnlyWhileSignedIn) {
  struct Case {
    bool signed_in, rule, enabled;
  };
  const Case cases[] = {{false, false, true}, {false, true, true}, {true, false, false}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "signed in " << c.signed_in << ", rule " << c.rule);
    const Menu bar = main_menu(texts_of("en"), c.signed_in, c.rule);
    // Fatal, because the next lines index the first two entries.
    ASSERT_GE(bar.size(), 2u);
    EXPECT_EQ(bar[0].enabled, c.enabled);
    EXPECT_EQ(bar[1].enabled, c.enabled);
  }
}

// The sign-in state changes a single entry, login or logout, and its place stays directly before
// setting. The tray has no version or move-web entry, which the bar's Home submenu does have.
TEST(TrayMenu, FlatListWithSignInEntryBeforeSettings) {
  struct Case {
    const char* code;
    bool signed_in;
    Lines items;
  };
  const Case cases[] = {
      {"en",
       false,
       {"text=Text translation", "image=Image translation", "docs=Document translation", "voice=Voice translation",
        "website=Website translation", "---", "screen_capture=Capture and Translate Image", "---", "login=Log In",
        "setting=Settings", "---", "quit=Exit"}},
      {"ja",
       true,
       {"text=テキスト翻訳", "image=画像翻訳", "docs=ドキュメント翻訳", "voice=音声翻訳", "website=ウェブサイト翻訳",
        "---", "screen_capture=キャプチャして画像翻訳", "---", "logout=ログアウト", "setting=設定", "---",
        "quit=終了"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(lines(tray_menu(texts_of(c.code), c.signed_in)), c.items);
  }
}

// Two texts are taken out to show the two ways a gap is handled: an edit entry is still built and
// causes no report, while an ordinary item takes the English text and is reported.
TEST(MainMenu, MissingEditTextsKeepThePlatformLabelOthersFallBackToEnglishAndAreReported) {
  Json texts = texts_of("vi");
  texts["desktop"].erase("DESKTOP_COPY");
  texts["desktop"].erase("DESKTOP_SETTINGS");
  // Has to exist before main_menu runs, since the report is made while the menu is being built.
  CapturedReports reports;
  const Menu bar = main_menu(texts, false, true);
  // The menu is built signed out, so there is no Move submenu and Edit sits at index 3.
  const Menu& edit = submenu(bar, 3);
  ASSERT_EQ(edit.size(), 4u);
  EXPECT_EQ(edit[1].kind, MenuEntry::Kind::Edit);
  EXPECT_EQ(edit[1].edit, EditCommand::Copy);
  EXPECT_EQ(edit[1].text, "");
  // The neighbouring entry keeps its Vietnamese label, so one missing text does not switch the
  // whole menu to English.
  EXPECT_EQ(edit[0].text, "Cắt");
  const MenuEntry* setting = shell::find_menu_entry(bar, "setting");
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->text, "Settings");
  // Exactly one message is expected: the missing copy text must not add a second one.
  EXPECT_EQ(reports.messages(),
            std::vector<std::string>{"[build_menu] the language file has no text desktop.DESKTOP_SETTINGS"});
}

// Unlike main_menu, the build functions take neither texts nor rule as arguments: the language
// comes from the environment and the rule from process_state().
TEST(MainMenu, BuildersReadTheSystemLanguagesFile) {
  FakeApp f;
  const ScopedEnv env{{"LANGUAGE", "zh_CN.UTF-8"}};
  const HistoryNavRestored restored;
  // Together with signed in = true below, this is the one combination that turns both history
  // items off.
  process_state().history_nav_enabled.set(false);
  const Menu bar = build_main_menu(f.app, true);
  EXPECT_EQ(lines(bar),
            (Lines{"history_back=\u3008 (off)", "history_forward=\u3009 (off)", "[主页]", "[转到]", "[编辑]"}));
  const Menu tray = build_tray_menu(f.app, false);
  ASSERT_FALSE(tray.empty());
  // The first line is enough to tell which language file was read; the layout of the tray menu is
  // checked above.
  EXPECT_EQ(lines(tray)[0], "text=文本翻译");
}

// --- the application with menus ------------------------------------------------------------

// Main with its windows, the menu handlers installed, and a timeline that puts the events
// main and the views receive among the platform's operations.
class MenuApp : public ::testing::Test {
protected:
  // The windows and listeners come before setup_menus, and the log is cleared last, so a test's
  // timeline starts empty and holds only what the test itself causes.
  MenuApp() {
    for (const char* label :
         {"welcome", "main", "info", "setting", "capture-0", "capture-1", "original", "translate"}) {
      f.add(label);
    }
    for (const char* name : {"onLogClick", "onNavigateUrl", "onAccountMenuSelect", "onUpdating"}) {
      f.app.listen(name, [this](const shell::Event& e) {
        // The size of the platform log at this moment is the event's position: an event stored
        // with 2 happened after the first two platform lines. An event without a target prints
        // "*", and the payload is dumped only if the event carries no ready text.
        heard.push_back({f.platform.log().size(), "event " + e.name + " " + e.target.value_or("*") + " " +
                                                      (e.payload_text.empty() ? e.payload.dump() : e.payload_text)});
      });
    }
    setup_menus(f.app);
    f.platform.clear_log();
  }

  // Platform lines and events in the order they happened.
  Lines timeline() const {
    // Merges the two records by position. With a log of "show main", "focus main" and an event at
    // position 1, the result is show, event, focus.
    Lines out;
    std::size_t next = 0;
    const auto& log = f.platform.log();
    // Runs one step past the last log line, so events heard after the final platform operation,
    // such as the one that ends the login case, are included.
    for (std::size_t i = 0; i <= log.size(); ++i) {
      while (next < heard.size() && heard[next].first == i) out.push_back(heard[next++].second);
      if (i < log.size()) out.push_back(log[i]);
    }
    return out;
  }

  FakeApp f;
  // Positions count from the start of the current log, so whoever clears the log after events were
  // heard must clear this too; otherwise old positions would be matched against new lines.
  std::vector<std::pair<std::size_t, std::string>> heard;  // position in the platform log, line
};

// The timeline is compared as text, so key order and spacing count. click("mau.text") gives event
// onLogClick main {"zqj":"desktop","area":"mau.text"}.
std::string click(const char* code) {
  return std::string("event onLogClick main {\"zqj\":\"desktop\",\"area\":\"") + code + "\"}";
}

// The place of the click event in each list is part of the contract: first for the page items,
// after the window is shown for version and setting, and absent for login and the history items.
// An unknown id does nothing.
TEST_F(MenuApp, EveryItemActsAndLogsItsClickInOrder) {
  const std::string site = web_server_url();
  // The site address travels as the value of a query parameter, so it is encoded. Building the
  // expectation from the same functions keeps the case right for whatever address web_server_url
  // returns.
  const std::string encoded = percent_encode(site);
  struct Case {
    const char* id;
    Lines expected;
  };
  const Case cases[] = {
      {"text",
       {click("mau.text"), "event onNavigateUrl main \"/\"", "show main", "unminimize main", "focus main",
        "taskbar main"}},
      {"image",
       {click("mau.image"), "event onNavigateUrl main \"/image\"", "show main", "unminimize main", "focus main",
        "taskbar main"}},
      {"docs",
       {click("mau.docs"), "event onNavigateUrl main \"/docs\"", "show main", "unminimize main", "focus main",
        "taskbar main"}},
      {"voice",
       {click("mau.voice"), "event onNavigateUrl main \"/voice\"", "show main", "unminimize main", "focus main",
        "taskbar main"}},
      {"website",
       {click("mau.website"), "event onNavigateUrl main \"/website\"", "show main", "unminimize main", "focus main",
        "taskbar main"}},
      {"screen_capture", {click("mau.capimage")}},
      {"login",
       {"show main", "unminimize main", "focus main", "taskbar main",
        "event onAccountMenuSelect main {\"type\":\"login\"}"}},
      {"logout",
       {click("mau.logout"), "show main", "unminimize main", "focus main", "taskbar main",
        "event onAccountMenuSelect main {\"type\":\"logout\"}"}},
      {"move-web", {click("mau.openweb"), "open_uri " + site + "/login?url=" + encoded}},
      {"account", {click("mau.account"), "open_uri " + site + "/management/account"}},
      {"translation", {click("mau.account"), "open_uri " + site + "/management/translation"}},
      {"version",
       {"destroy capture-0", "destroy capture-1", "position info", "show info", "focus info", click("mau.version")}},
      {"setting",
       {"destroy capture-0", "destroy capture-1", "position setting", "show setting", "focus setting",
        click("mau.set")}},
      {"history_back", {"eval main", "show main", "taskbar main"}},
      {"history_forward", {"eval main", "show main", "taskbar main"}},
      {"no-such-item", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    FakeApp& app = f;
    // The version and setting cases destroy both capture windows, so they are added again before
    // each case; otherwise setting, which follows version, would find nothing to destroy.
    for (const char* label : {"capture-0", "capture-1"}) {
      if (!app.platform.window(label)) app.add(label);
    }
    // Undoes what the previous case showed, so that each item starts from hidden windows.
    for (const char* label : {"info", "setting", "main"}) app.platform.window(label)->visible = false;
    app.platform.clear_log();
    heard.clear();

    on_menu_event(app.app, c.id);
    // Runs the work that was posted rather than done at once, so it is in the timeline before the
    // comparison.
    app.platform.drain();
    EXPECT_EQ(timeline(), c.expected);
  }
}

// The timeline test shows only that a script ran in main; this one checks which script, in which
// order, and that main is shown without taking the focus.
TEST_F(MenuApp, HistoryItemsRunTheHistoryScriptInMainWithoutFocus) {
  on_menu_event(f.app, "history_back");
  on_menu_event(f.app, "history_forward");
  const auto& main = *f.platform.window("main");
  EXPECT_EQ(main.scripts, (Lines{"window.history.back();", "window.history.forward();"}));
  EXPECT_TRUE(main.visible);
  EXPECT_FALSE(main.focused);
}

// Going true, false, true shows that each click writes the flag anew, so a value from an earlier
// capture does not stick.
TEST_F(MenuApp, ScreenCaptureRecordsWhetherMainWasVisible) {
  for (bool visible : {true, false, true}) {
    f.platform.window("main")->visible = visible;
    on_menu_event(f.app, "screen_capture");
    EXPECT_EQ(process_state().main_visible_before_capture.get(), visible);
  }
  // The last round left the flag true, so the false expected below must have been written by this
  // click, made with no main window.
  f.platform.destroy_window("main");
  on_menu_event(f.app, "screen_capture");
  EXPECT_FALSE(process_state().main_visible_before_capture.get());
}

// The item requests an exit and does not force it: the handlers run once with code 0 and may
// refuse.
TEST_F(MenuApp, QuitLogsClosesCapturesThenAsksToExitThroughTheExitHandlers) {
  int asked = 0;
  f.app.on_exit_request([&](shell::ExitRequest& request) {
    ++asked;
    EXPECT_EQ(request.code, 0);
    // The quit choice decides; here it keeps the application.
    request.prevent();
  });
  on_menu_event(f.app, "quit");
  // The click has to be logged before the capture windows go.
  EXPECT_EQ(timeline(), (Lines{click("mau.finish"), "destroy capture-0", "destroy capture-1"}));
  EXPECT_EQ(asked, 1);
  // Empty because the handler prevented the exit; a code here would mean the application had ended
  // despite the refusal.
  EXPECT_FALSE(f.platform.exit_code());
  // A refused quit leaves the flag set.
  EXPECT_TRUE(process_state().intercept_exit.get());
}

// None of the expected lists has an onLogClick line: with main gone, the click is not logged at
// all. The setting window still opens, but it is centred, where it is positioned when main exists.
TEST_F(MenuApp, WithoutMainClicksAreDroppedAndMainsItemsDoNothing) {
  f.platform.destroy_window("main");
  struct Case {
    const char* id;
    Lines expected;
  };
  const Case cases[] = {
      {"text", {}},
      {"history_back", {}},
      {"history_forward", {}},
      // The request still goes to whatever carries the label: nothing does.
      {"login", {"event onAccountMenuSelect main {\"type\":\"login\"}"}},
      {"logout", {"event onAccountMenuSelect main {\"type\":\"logout\"}"}},
      {"setting", {"destroy capture-0", "destroy capture-1", "center setting", "show setting", "focus setting"}},
  };
  // Spans all the cases, because a missing main is an ordinary state here and must not be reported
  // by any of these items.
  CapturedReports reports;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    f.platform.clear_log();
    // Cleared together with the log, as the stored positions refer to it.
    heard.clear();
    on_menu_event(f.app, c.id);
    f.platform.drain();
    EXPECT_EQ(timeline(), c.expected);
  }
  EXPECT_TRUE(reports.all().empty());
}

TEST_F(MenuApp, ClicksOnTheBarAndTheTrayReachTheHandler) {
  const ScopedEnv env{{"LANGUAGE", "en"}};
  f.platform.create_tray({kTrayId, "", "", false});
  rebuild_main_menu(f.app, true);
  // rebuild_main_menu only posts its work, so the bar exists after this drain. The tray menu needs
  // none: it can be clicked as soon as set_tray_menu returns.
  f.platform.drain();
  set_tray_menu(f.app, true);

  ASSERT_TRUE(f.platform.click_menu_item("main", "image"));
  ASSERT_TRUE(f.platform.click_tray_item(kTrayId, "docs"));
  EXPECT_FALSE(f.platform.click_tray_item(kTrayId, "version"));  // not in the tray menu
  // Edit entries act in the platform and reach no handler.
  ASSERT_TRUE(f.platform.click_edit_entry("main", EditCommand::Copy));
  EXPECT_EQ(f.platform.window("main")->edits, std::vector<EditCommand>{EditCommand::Copy});

  Lines paths;
  for (const auto& [at, line] : heard) {
    // Clicks also produce onLogClick events, so only the navigation ones are kept. One per menu
    // remains, in click order, and the Copy entry adds none.
    if (line.starts_with("event onNavigateUrl")) paths.push_back(line);
  }
  EXPECT_EQ(paths, (Lines{"event onNavigateUrl main \"/image\"", "event onNavigateUrl main \"/docs\""}));
}

TEST_F(MenuApp, TrayActivationShowsMainWithFocusThenTheWebsiteViews) {
  f.platform.create_tray({kTrayId, "", "", false});
  // Drops the line written by creating the icon, so the timeline begins with the activation.
  f.platform.clear_log();
  ASSERT_TRUE(f.platform.activate_tray(kTrayId));
  EXPECT_EQ(timeline(),
            (Lines{"show main", "unminimize main", "focus main", "taskbar main", "show original", "show translate"}));
  // The website views are shown after main but must not take the focus from it.
  EXPECT_FALSE(f.platform.window("original")->focused);
}

// --- main's menu bar ---------------------------------------------------------------------

TEST_F(MenuApp, RebuildReplacesMainsBarForTheStateAndKeepsTheCallerWaitingForNothing) {
  const ScopedEnv env{{"LANGUAGE", "en"}};
  rebuild_main_menu(f.app, true);
  EXPECT_FALSE(f.platform.window("main")->menu_bar);  // posted: nothing yet
  f.platform.drain();
  ASSERT_TRUE(f.platform.window("main")->menu_bar);
  // Five for a signed-in bar: the two history items, Home, Move and Edit.
  EXPECT_EQ(f.platform.window("main")->menu_bar->size(), 5u);

  // Two rebuilds wait in the queue at once; they run in the order posted, so the signed-out bar is
  // the one that remains.
  rebuild_main_menu(f.app, true);
  rebuild_main_menu(f.app, false);
  f.platform.drain();
  const Menu& bar = *f.platform.window("main")->menu_bar;
  EXPECT_EQ(lines(bar), (Lines{"history_back=\u3008", "history_forward=\u3009", "[Home]", "[Edit]"}));
  // The login item sits inside Home and not on the top level printed above, so the lookup has to
  // search submenus as well.
  EXPECT_NE(shell::find_menu_entry(bar, "login"), nullptr);
}

TEST_F(MenuApp, AfterNavigationDisablesHistoryASignedOutRebuildEnablesItAgain) {
  const ScopedEnv env{{"LANGUAGE", "en"}};
  const HistoryNavRestored restored;
  rebuild_main_menu(f.app, true);
  f.platform.drain();
  // Both steps are needed: the calls below change the bar now in place, while a later rebuild
  // starts from this flag.
  process_state().history_nav_enabled.set(false);
  set_menu_item_enabled(f.app, "history_back", false);
  set_menu_item_enabled(f.app, "history_forward", false);
  f.platform.drain();
  EXPECT_EQ(f.platform.log_lines("menu_enabled"),
            (Lines{"menu_enabled main history_back off", "menu_enabled main history_forward off"}));
  EXPECT_FALSE((*f.platform.window("main")->menu_bar)[0].enabled);

  // A new bar would come with enabled items if the rule were not read again, so this shows that
  // the disabled state survives a rebuild while signed in.
  rebuild_main_menu(f.app, true);
  f.platform.drain();
  EXPECT_FALSE((*f.platform.window("main")->menu_bar)[1].enabled);
  // The rule is still false here; a signed-out bar ignores it and enables both items.
  rebuild_main_menu(f.app, false);
  f.platform.drain();
  EXPECT_TRUE((*f.platform.window("main")->menu_bar)[0].enabled);
  EXPECT_TRUE((*f.platform.window("main")->menu_bar)[1].enabled);
}

TEST_F(MenuApp, MenuOperationsWithoutMainDoNothing) {
  f.platform.destroy_window("main");
  // Comes after destroy_window, which writes a line of its own, so that an empty log below means
  // the two calls did nothing.
  f.platform.clear_log();
  CapturedReports reports;
  rebuild_main_menu(f.app, true);
  set_menu_item_enabled(f.app, "history_back", false);
  f.platform.drain();
  EXPECT_TRUE(f.platform.log().empty());
  EXPECT_TRUE(reports.all().empty());
}

// --- the tray icon -----------------------------------------------------------------------

// The program's tray icon declared, the menus set up as at start.
struct TrayApp {
  // The setup function has to be registered before run, which creates the icon and calls the
  // setup. When the constructor returns, the icon has its menu and is hidden.
  TrayApp() {
    app.set_setup(setup_menus);
    platform.run();
  }
  // Static, because it supplies the configuration while app is still being initialised.
  static shell::AppConfig with_tray() {
    shell::AppConfig config = testing::fake_config();
    config.tray = shell::TraySpec{kTrayId, "PNG", "Zarevo Didu", true};
    return config;
  }
  // Members are initialised in this order: the language is set before the app builds its menus,
  // and platform and access exist before app receives them. Destruction runs the other way, so the
  // language is put back last.
  ScopedEnv env{{"LANGUAGE", "en"}};
  shell::FakePlatform platform;
  shell::AccessTable access;
  shell::App app{with_tray(), platform, access};
};

TEST(TrayIcon, HiddenAtStartShownAndHiddenWithTheSignInState) {
  TrayApp t;
  auto& platform = t.platform;
  auto& app = t.app;

  const auto* tray = platform.tray(kTrayId);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->spec.icon, "PNG");
  EXPECT_FALSE(tray->visible);
  // The menu is attached before the icon is hidden, and nothing else touches the tray at start.
  EXPECT_EQ(platform.log_lines("tray"), (Lines{"tray_create tray", "tray_menu tray", "tray_hide tray"}));
  ASSERT_TRUE(tray->menu);
  EXPECT_NE(shell::find_menu_entry(*tray->menu, "login"), nullptr);

  // The repeated true checks that setting the same state twice gives the same result; the final
  // false checks the way back.
  for (bool signed_in : {true, true, false}) {
    set_tray_menu(app, signed_in);
    set_tray_visible(app, signed_in);
    EXPECT_EQ(platform.is_tray_visible(kTrayId), signed_in);
    ASSERT_TRUE(platform.tray(kTrayId)->menu);
    EXPECT_NE(shell::find_menu_entry(*platform.tray(kTrayId)->menu, signed_in ? "logout" : "login"), nullptr);
  }
}

// The listeners' hooks as the program installs them: what a sign-in or navigation report
// from the site in main does to the bar, the tray and the history items.
TEST(TrayIcon, ReportsFromTheSiteDriveTheBarTheTrayAndTheHistoryItems) {
  TrayApp t;
  const HistoryNavRestored restored;
  auto& platform = t.platform;
  auto& app = t.app;
  shell::WindowConfig main;
  main.label = "main";
  main.url = web_server_url() + "/";
  ASSERT_TRUE(app.create_window(main));
  // Main starts with a signed-out bar, so the logout item found later can only come from the login
  // report. It also gives bar_has a bar to look into.
  ASSERT_TRUE(platform.set_menu_bar("main", build_main_menu(app, false)));

  using Listener = void (*)(shell::App&, const shell::Event&, const MenuHooks&);
  // Calls the listener directly with an event whose source is main on the site's address, then
  // drains so that the posted bar rebuild is done before the checks.
  const auto report = [&](Listener listener, const char* name, const shell::Json& payload) {
    listener(app, {name, payload, shell::EventSource{false, "main", web_server_url() + "/", false}, {}, {}},
             listener_menu_hooks());
    platform.drain();
  };
  const auto bar_has = [&](const char* id) {
    return shell::find_menu_entry(*platform.window("main")->menu_bar, id) != nullptr;
  };

  report(on_login_changed, "onLoginChanged", {{"isLogin", true}});
  EXPECT_EQ(platform.is_tray_visible(kTrayId), true);
  // The menu first: a tray shown before it would offer the signed-out entries for a moment.
  const auto tray_lines = platform.log_lines("tray");
  // Guards the end() - 2 below, which would be out of range with fewer than two lines.
  ASSERT_GE(tray_lines.size(), 2u);
  EXPECT_EQ(Lines(tray_lines.end() - 2, tray_lines.end()), (Lines{"tray_menu tray", "tray_show tray"}));
  EXPECT_NE(shell::find_menu_entry(*platform.tray(kTrayId)->menu, "logout"), nullptr);
  EXPECT_TRUE(bar_has("logout"));
  EXPECT_TRUE(platform.window("mini"));

  // Moving to the image page while signed in turns the rule off, and both items in the existing
  // bar follow.
  report(on_navigation_changed, "onNavigationChanged", {{"url", web_server_url() + "/image"}});
  EXPECT_FALSE(process_state().history_nav_enabled.get());
  EXPECT_FALSE((*platform.window("main")->menu_bar)[0].enabled);
  EXPECT_FALSE((*platform.window("main")->menu_bar)[1].enabled);

  // The rule is still false from the navigation above, so the enabled history item shows that
  // signing out overrides it.
  report(on_login_changed, "onLoginChanged", {{"isLogin", false}});
  EXPECT_EQ(platform.is_tray_visible(kTrayId), false);
  EXPECT_NE(shell::find_menu_entry(*platform.tray(kTrayId)->menu, "login"), nullptr);
  EXPECT_TRUE(bar_has("login"));
  EXPECT_TRUE((*platform.window("main")->menu_bar)[0].enabled);  // signed out: history regardless
  EXPECT_TRUE(platform.window("mini"));                          // signing out leaves mini alone
}

// This app has no tray icon, so each call must return without a platform operation, and an
// activation finds nothing to act on.
TEST(TrayIcon, OperationsWithoutTheIconDoNothing) {
  FakeApp f;
  set_tray_menu(f.app, true);
  set_tray_visible(f.app, true);
  hide_tray_icon(f.app);
  EXPECT_TRUE(f.platform.log().empty());
  EXPECT_FALSE(f.platform.activate_tray(kTrayId));
}

// --- listen_update_event -----------------------------------------------------------------

TEST_F(MenuApp, UpdateDownloadHidesTheTrayKeepsMainsBarAndTellsInfoThenWelcome) {
  const ScopedEnv env{{"LANGUAGE", "en"}};
  f.access.allowed["listen_update_event"] = {{{true, ""}, {"*"}, {}, std::nullopt}};
  CommandTable table;
  fill_menu_commands(table, f.app);
  f.app.set_command_handler(command_handler(table));
  f.platform.create_tray({kTrayId, "", "", true});
  // The bar is built and drained before the log is cleared. The timeline then holds only the
  // effects of the command, and there is a bar whose survival can be checked at the end.
  rebuild_main_menu(f.app, true);
  f.platform.drain();
  f.platform.clear_log();
  heard.clear();

  const auto reply = f.platform.send("info", Json{{"cmd", "listen_update_event"}, {"payload", Json::object()}}.dump());
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->value, nullptr);
  // The order matters: the icon goes first, then info is told, then welcome.
  EXPECT_EQ(timeline(), (Lines{"tray_hide tray", "event onUpdating info null", "event onUpdating welcome null"}));
  EXPECT_EQ(f.platform.is_tray_visible(kTrayId), false);
  EXPECT_TRUE(f.platform.window("main")->menu_bar);
}

}  // namespace
}  // namespace zarevo
