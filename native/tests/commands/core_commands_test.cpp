// The small commands, called the way a page calls them: through the shell's command
// channel on the recording platform, with an access table that lets local pages call them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/utils.h"
#include "app_fixture.h"
#include "commands/commands.h"
#include "lifecycle/system_settings.h"
#include "shell/testing/temp_folder.h"
#include "windows/webview_window.h"
#include "windows/windows.h"

namespace zarevo {
namespace {

using shell::Json;
using testing::CapturedReports;
using testing::FakeApp;
using testing::ScopedEnv;

// Each test sends a JSON message from a window of the fake application and then looks at the
// reply, the windows' state and the platform's log. The fixture allows the commands listed here,
// fills one table from three groups of commands and installs it as the application's command
// handler before any message is sent. A test that calls a further command needs its name in this
// list. Windows and log are new for each test, but process_state() is shared by the whole process,
// so a test that changes it has to put it back or account for the tests that follow.
constexpr const char* kCalled[] = {
    "show_main",
    "info_close",
    "background",
    "terminate",
    "update_history_open",
    "is_logged_in",
    "get_update_server",
    "get_app_i18n_code",
    "check_valid_installed",
    "check_microphone_permission",
    "security_screen_recording_open",
    "security_microphone_open",
    "security_accessibility_open",
    "open_system_settings",
};

// Google Test builds a new fixture for each test, so windows added in one test are not there in
// the next.
class CoreCommands : public ::testing::Test {
protected:
  // The table is filled before it is made into the command handler. The welcome window comes last
  // and is there for every test, because call sends from it by default.
  CoreCommands() {
    for (const char* name : kCalled) f.access.allowed[name] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    fill_core_commands(table);
    fill_window_commands(table, f.app);
    fill_system_settings_commands(table, f.app);
    f.app.set_command_handler(command_handler(table));
    f.add("welcome", true);
  }

  // Sends the text a page would send, with the command under "cmd" and the arguments under
  // "payload", and returns the reply. The window named by from must have been added before; tests
  // that need a sender other than welcome add it themselves.
  shell::Reply call(const std::string& command, Json args = Json::object(), const std::string& from = "welcome") {
    const auto reply = f.platform.send(from, Json{{"cmd", command}, {"payload", std::move(args)}}.dump());
    // EXPECT, because Google Test's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(reply) << command << " was not answered";
    // An unanswered command becomes an error reply, so the caller's checks fail in the ordinary
    // way instead of reading an empty optional.
    return reply.value_or(shell::Reply::error("<no answer>"));
  }

  FakeApp f;
  // Refers into f, so it has to be declared after it.
  shell::FakePlatform& platform = f.platform;
  CommandTable table;
};

TEST_F(CoreCommands, ShowMainHidesWelcomeAndBringsMainForwardWithItsTaskbarButton) {
  auto& main = f.add("main");
  // Main starts in the opposite of the expected state, so the checks below prove that the command
  // changed it.
  main.skip_taskbar = true;
  main.minimized = true;

  const auto reply = call("show_main");

  EXPECT_TRUE(reply.ok);
  // A command with nothing to return answers with JSON null.
  EXPECT_EQ(reply.value, nullptr);
  EXPECT_EQ(platform.is_visible("welcome"), false);
  EXPECT_TRUE(main.visible && main.focused);
  EXPECT_FALSE(main.minimized);
  EXPECT_FALSE(main.skip_taskbar);
}

// A missing main window is not an error: the call succeeds, welcome is still hidden and nothing is
// reported.
TEST_F(CoreCommands, ShowMainWithoutMainOnlyHidesWelcome) {
  CapturedReports reports;
  EXPECT_TRUE(call("show_main").ok);
  EXPECT_EQ(platform.is_visible("welcome"), false);
  EXPECT_TRUE(reports.all().empty());
}

// The command only asks for the close. What becomes of the window is up to the event handler, here
// one that keeps it and hides it.
TEST_F(CoreCommands, InfoCloseIsACloseRequestThatTheWindowHandlerMayTurnIntoHiding) {
  f.add("info", true);
  f.app.on_window_event([&](const shell::WindowEvent& e) {
    // The close member is used only for this kind of event, so other kinds have to leave first.
    if (e.kind != shell::WindowEventKind::CloseRequested) return;
    e.close->prevent();
    platform.hide(e.label);
  });
  EXPECT_TRUE(call("info_close").ok);
  // Exactly one request is expected, and for info, although the call came from welcome.
  EXPECT_EQ(platform.log_lines("request_close"), std::vector<std::string>{"request_close info"});
  EXPECT_EQ(platform.is_visible("info"), false);
}

TEST_F(CoreCommands, BackgroundHidesMainAndItsCompanionsAndKeepsRunning) {
  for (const char* label : {"exit", "main", "original", "translate", "setting"}) f.add(label, true);
  // Sent from the exit window, which is itself among the windows to be hidden.
  EXPECT_TRUE(call("background", Json::object(), "exit").ok);
  for (const char* label : {"exit", "main", "original", "translate"}) {
    EXPECT_EQ(platform.is_visible(label), false) << label;
  }
  // Setting is not one of main's companions, so it has to stay visible; hiding every window would
  // fail here.
  EXPECT_EQ(platform.is_visible("setting"), true);
  EXPECT_TRUE(platform.window("main")->skip_taskbar);
  EXPECT_EQ(platform.exit_code(), std::nullopt);
}

// The only test here that ends the application: intercept_exit is process-wide and never
// comes back on.
TEST_F(CoreCommands, TerminateLetsTheExitThroughAndEndsWithZero) {
  // A precondition for the whole test: with the flag already off, the exit would go through
  // without the command having done anything.
  ASSERT_TRUE(process_state().intercept_exit.get());
  // As the run-event handler does: hold every exit while exits are intercepted.
  f.app.on_exit_request([](shell::ExitRequest& r) {
    if (process_state().intercept_exit.get()) r.prevent();
  });
  // Shows that the handler above really holds an exit, so the exit further down can be credited to
  // the command switching the flag off.
  EXPECT_FALSE(platform.end_session());

  f.add("exit", true);
  const auto reply = call("terminate", Json::object(), "exit");

  EXPECT_TRUE(reply.ok);
  EXPECT_FALSE(process_state().intercept_exit.get());
  EXPECT_EQ(platform.exit_code(), 0);
}

TEST_F(CoreCommands, UpdateHistoryOpensCentredOverMainAndThenOnlyFocuses) {
  auto& main = f.add("main", true);
  // With main at the origin, the centred position is simply half the difference in size: (1000 -
  // 600) / 2 = 200 across and (800 - 600) / 2 = 100 down.
  main.position = {0, 0};
  main.size = {1000, 800};
  auto& history = f.add("history");
  history.size = {600, 600};

  EXPECT_TRUE(call("update_history_open").ok);
  EXPECT_TRUE(history.visible && history.focused);
  EXPECT_DOUBLE_EQ(history.position.x, 200);
  EXPECT_DOUBLE_EQ(history.position.y, 100);

  // Moved away from the centre and the log emptied, so a second centring would show both in the
  // position and in the log.
  history.position = {5, 5};
  platform.clear_log();
  EXPECT_TRUE(call("update_history_open").ok);
  // Compares the whole log: showing or moving the window again would add a line and fail.
  EXPECT_EQ(platform.log(), std::vector<std::string>{"focus history"});
  EXPECT_DOUBLE_EQ(history.position.x, 5);
}

TEST_F(CoreCommands, IsLoggedInAnswersTheSharedFlagWhateverTheBody) {
  ASSERT_FALSE(process_state().logged_in.get());  // the state at start
  EXPECT_EQ(call("is_logged_in").value, false);
  process_state().logged_in.set(true);
  EXPECT_EQ(call("is_logged_in", Json{{"anything", 1}}).value, true);
  // Sent directly, because call always writes a payload and this message carries bytes instead.
  // The answer must be the same.
  const auto bytes = platform.send("welcome", R"({"cmd":"is_logged_in","bytes":"AAE="})");
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->ok);
  EXPECT_EQ(bytes->value, true);
  // Back to the starting value, which also keeps this test from affecting others in the same
  // process.
  process_state().logged_in.set(false);
  EXPECT_EQ(call("is_logged_in").value, false);
}

TEST_F(CoreCommands, GetUpdateServerAnswersTheUpdateOrigin) {
  const auto reply = call("get_update_server");
  EXPECT_TRUE(reply.ok);
  // Compared with the function rather than a literal address, so the test holds whichever origin
  // is set up.
  EXPECT_EQ(reply.value, update_server_url());
}

// Chinese is told apart by script and region, with either separator and with an encoding suffix:
// zh-Hant-HK gives zh-TW, but zh_HK without the script gives en, as does pt_BR. Japanese and
// Indonesian keep only the language part.
TEST_F(CoreCommands, GetAppI18nCodeAnswersChineseByRegion) {
  const std::pair<const char*, const char*> cases[] = {
      {"zh_TW", "zh-TW"}, {"zh-Hant-HK", "zh-TW"}, {"zh_CN.UTF-8", "zh-CN"}, {"ja_JP", "ja"},
      {"id", "id"},       {"pt_BR", "en"},         {"zh_HK", "en"},          {"", "ko"},
  };
  for (const auto& [language, code] : cases) {
    // Made anew for each row. The other locale variables are cleared so that the locale of the
    // machine running the test cannot decide the answer.
    const ScopedEnv env{
        {"LANGUAGE", language}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}};
    const auto reply = call("get_app_i18n_code");
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.value, code) << "LANGUAGE=" << language;
  }
}

TEST_F(CoreCommands, PermissionChecksAnswerTrueAndPermissionPagesDoNothing) {
  f.add("main", true);
  // Adding windows may leave lines in the log, and the check at the end requires it to be empty
  // after all five calls.
  platform.clear_log();
  CapturedReports reports;
  for (const char* name : {"check_valid_installed", "check_microphone_permission"}) {
    const auto reply = call(name);
    EXPECT_TRUE(reply.ok) << name;
    EXPECT_EQ(reply.value, true) << name;
  }
  // Nothing to open on X11: no settings page is started, nothing is reported.
  for (const char* name :
       {"security_screen_recording_open", "security_microphone_open", "security_accessibility_open"}) {
    const auto reply = call(name);
    EXPECT_TRUE(reply.ok) << name;
    EXPECT_EQ(reply.value, nullptr) << name;
  }
  EXPECT_TRUE(platform.log().empty());
  EXPECT_TRUE(reports.all().empty());
}

TEST_F(CoreCommands, OpenSystemSettingsReadsThePageAndOpensOnlyStartupApps) {
  // The desktop's settings program is found on PATH; nothing of the user's is touched.
  shell::testing::TempFolder bin;
  const auto program = bin.path / "xfce4-session-settings";
  std::ofstream(program) << "#!/bin/sh\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // PATH holds only the temporary folder, so a settings program installed on the machine cannot be
  // found instead.
  const ScopedEnv env{{"PATH", bin.path.string()}, {"XDG_CURRENT_DESKTOP", "XFCE"}};
  struct Case {
    Json page;
    bool ok;
    bool opened;
  };
  // Reading and opening are separate outcomes. Accessibility and ScreenRecording are accepted and
  // open nothing; StartupApps opens the program in both its string and its object form; a wrong
  // case or a number is rejected before anything is started.
  const Case cases[] = {
      {"Accessibility", true, false}, {Json{{"ScreenRecording", nullptr}}, true, false},
      {"StartupApps", true, true},    {Json{{"StartupApps", nullptr}}, true, true},
      {"startupapps", false, false},  {5, false, false},
  };
  for (const auto& c : cases) {
    CapturedReports reports;
    // Each row must see only its own spawn line.
    platform.clear_log();
    const auto reply = call("open_system_settings", Json{{"page", c.page}});
    EXPECT_EQ(reply.ok, c.ok) << c.page;
    if (c.ok) {
      EXPECT_EQ(reply.value, nullptr) << c.page;
    } else {
      // Only the start is compared here; the argument's name is enough to show that reading
      // failed.
      EXPECT_TRUE(reply.value.get<std::string>().starts_with("invalid args `page`")) << reply.value;
    }
    // The full path and nothing after it: the program is started without arguments. For the other
    // rows the list must be empty.
    EXPECT_EQ(platform.log_lines("spawn"),
              c.opened ? std::vector<std::string>{"spawn " + program.string()} : std::vector<std::string>{})
        << c.page;
    EXPECT_TRUE(reports.all().empty()) << c.page;
  }
}

}  // namespace
}  // namespace zarevo
