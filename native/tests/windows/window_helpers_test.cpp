// The window helpers against the recording platform: placement, what is hidden, destroyed
// or kept, the taskbar button of main, theming and the navigation of main.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/utils.h"
#include "app_fixture.h"
#include "windows/webview_window.h"

namespace zarevo {
namespace {

using shell::Theme;
using testing::CapturedReports;
using testing::FakeApp;
using Lines = std::vector<std::string>;

// Helpers are called directly on the app, with no commands or pages between. The log, in exact
// order, and the state of the fake windows show what each did.
class WindowHelpers : public ::testing::Test {
protected:
  // This has to stay first: the two references below are bound to its members during construction.
  FakeApp f;
  shell::FakePlatform& platform = f.platform;
  shell::App& app = f.app;
};

// --- placement --------------------------------------------------------------------------

TEST_F(WindowHelpers, CentresOverMainInMainsLogicalPixels) {
  auto& main = f.add("main", true);
  // All lengths are divided by main's scale, even those of the history window. Main is then at 80,
  // 40 and measures 960 by 640, and history measures 400 by 320. That gives x = 80 + (960 - 400) /
  // 2 = 360 and y = 40 + (640 - 320) / 2 = 200.
  main.scale = 1.25;
  main.position = {100, 50};
  main.size = {1200, 800};
  auto& history = f.add("history");
  history.size = {500, 400};
  platform.clear_log();

  open_webview_window(app, "history", true);

  // The fake keeps physical pixels, the history window's scale being 1.
  EXPECT_DOUBLE_EQ(history.position.x, 360);
  EXPECT_DOUBLE_EQ(history.position.y, 200);
  // The move comes before the show, so the window does not appear in one place and jump to
  // another.
  EXPECT_EQ(platform.log(), (Lines{"position history", "show history", "focus history"}));
  EXPECT_FALSE(main.focused);
}

TEST_F(WindowHelpers, CentresOnItsOwnMonitorWithoutMain) {
  f.add("history");
  platform.clear_log();
  open_webview_window(app, "history", true);
  // Without main there is nothing to centre over, so the platform's own centring is used, still
  // ahead of the show.
  EXPECT_EQ(platform.log(), (Lines{"center history", "show history", "focus history"}));
}

TEST_F(WindowHelpers, AMainWithoutAUsableScaleIsReportedAndTheWindowStillOpensUnmoved) {
  for (const double scale :
       {0.0, -1.25, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    // A fresh app for each scale, so that the log and the single expected report belong to this
    // case alone.
    FakeApp g;
    g.add("main", true).scale = scale;
    auto& history = g.add("history");
    // A position away from the origin, so that a window left alone can be told from one moved to
    // 0, 0.
    history.position = {7, 9};
    g.platform.clear_log();
    CapturedReports reports;

    open_webview_window(g.app, "history", true);

    ASSERT_EQ(reports.all().size(), 1u) << scale;
    EXPECT_EQ(reports.all()[0].first, Level::Error);
    EXPECT_TRUE(reports.messages()[0].starts_with("center_webview_window error: ")) << reports.messages()[0];
    // Neither a position nor a center line: a failed calculation does not fall back to centring on
    // the monitor, it just leaves the window where it was.
    EXPECT_EQ(g.platform.log(), (Lines{"show history", "focus history"})) << scale;
    EXPECT_DOUBLE_EQ(history.position.x, 7);
    EXPECT_TRUE(history.visible && history.focused);
  }
}

TEST_F(WindowHelpers, OpeningAVisibleWindowOnlyFocusesIt) {
  // Main is visible and has a usable scale, so centring would be possible. The window stays put
  // only because it is already visible.
  f.add("main", true).scale = 2;
  auto& setting = f.add("setting", true);
  setting.position = {640, 480};
  setting.minimized = true;
  platform.clear_log();

  open_webview_window(app, "setting", true);

  // Although centring was asked for and the window is minimized, focus is the only operation.
  EXPECT_EQ(platform.log(), (Lines{"focus setting"}));
  EXPECT_DOUBLE_EQ(setting.position.x, 640);
  EXPECT_DOUBLE_EQ(setting.position.y, 480);
}

TEST_F(WindowHelpers, OpeningNeitherUnminimisesNorTouchesTheTaskbarButtonWhereShowingWithFocusDoes) {
  auto& info = f.add("info");
  info.minimized = true;
  info.skip_taskbar = true;
  // The last argument asks for centring, so with false no position line may appear, while the
  // window is still shown and focused.
  open_webview_window(app, "info", false);
  EXPECT_TRUE(info.visible && info.focused);
  EXPECT_TRUE(info.minimized);
  EXPECT_TRUE(info.skip_taskbar);
  EXPECT_TRUE(platform.log_lines("position").empty());

  // Hidden by hand, so that the second helper also starts from a hidden window and the two can be
  // compared.
  info.visible = false;
  show_webview_window(app, "info", true);
  EXPECT_FALSE(info.minimized);
  EXPECT_TRUE(info.skip_taskbar);  // only main's button comes and goes
}

TEST_F(WindowHelpers, HelpersGivenAnUnknownLabelDoNothing) {
  f.add("main", true);
  platform.clear_log();
  CapturedReports reports;
  open_webview_window(app, "nowhere", true);
  show_webview_window(app, "nowhere", true);
  hide_webview_window(app, "nowhere");
  close_webview_window(app, "nowhere");
  close_popup_window(app);
  // A label without a window counts as not visible, and like the calls above it is no error:
  // nothing is logged and nothing reported.
  EXPECT_FALSE(is_webview_window_visible(app, "nowhere"));
  EXPECT_TRUE(platform.log().empty());
  EXPECT_TRUE(reports.all().empty());
}

// --- hiding, showing, closing -----------------------------------------------------------

TEST_F(WindowHelpers, HidingAllButOriginalKeepsMainAndWelcomeAndDestroysThePopupAndTranslate) {
  for (const char* label : {"main", "welcome", "original", "translate", "popup", "info", "setting", "exit"}) {
    f.add(label, true);
  }
  platform.clear_log();

  // Only original is named. Main and welcome survive without being in the list, while translate,
  // which is not named, is destroyed and not merely hidden.
  const std::vector<std::string> keep{"original"};
  hide_all_windows_except(app, keep);

  for (const char* label : {"main", "welcome", "original"}) EXPECT_EQ(platform.is_visible(label), true) << label;
  for (const char* label : {"translate", "popup"}) EXPECT_FALSE(platform.has_window(label)) << label;
  for (const char* label : {"info", "setting", "exit"}) EXPECT_EQ(platform.is_visible(label), false) << label;
  // Exactly two, so the dialogs that are now invisible were hidden and can be shown again.
  EXPECT_EQ(platform.log_lines("destroy").size(), 2u);
  // Main was not hidden, so its taskbar button must not be touched in either direction.
  EXPECT_TRUE(platform.log_lines("skip_taskbar").empty());
  EXPECT_TRUE(platform.log_lines("taskbar").empty());
}

TEST_F(WindowHelpers, HidingAllWindowsDestroysTheWebsiteViewsToo) {
  for (const char* label : {"main", "welcome", "original", "translate", "account"}) f.add(label, true);
  // With nothing to keep, original loses the protection it had in the test above and is destroyed
  // along with translate. Account is only hidden, and main and welcome stay.
  EXPECT_TRUE(hide_all_windows(app));
  EXPECT_FALSE(platform.has_window("original"));
  EXPECT_FALSE(platform.has_window("translate"));
  EXPECT_EQ(platform.is_visible("account"), false);
  EXPECT_EQ(platform.is_visible("main"), true);
  EXPECT_EQ(platform.is_visible("welcome"), true);
}

TEST_F(WindowHelpers, MainsTaskbarButtonGoesWithHidingAndComesBackWithShowing) {
  auto& main = f.add("main", true);
  hide_webview_window(app, "main");
  EXPECT_FALSE(main.visible);
  EXPECT_TRUE(main.skip_taskbar);

  platform.clear_log();
  // The last argument asks for focus. With false the window comes back without taking it, and its
  // unminimize step is absent from the log too.
  show_webview_window(app, "main", false);
  EXPECT_TRUE(main.visible);
  EXPECT_FALSE(main.skip_taskbar);
  EXPECT_FALSE(main.focused);
  EXPECT_EQ(platform.log(), (Lines{"show main", "taskbar main"}));

  auto& info = f.add("info", true);
  platform.clear_log();
  hide_webview_window(app, "info");
  show_webview_window(app, "info", true);
  // No taskbar lines for a window other than main. The unminimize step is made even though the
  // window was never minimized.
  EXPECT_EQ(platform.log(), (Lines{"hide info", "show info", "unminimize info", "focus info"}));
  EXPECT_TRUE(info.focused);
}

TEST_F(WindowHelpers, HidingTheMainWindowsLeavesTheOthersAndTakesMainsButton) {
  for (const char* label : {"exit", "main", "original", "translate", "info"}) f.add(label, true);
  // A fixed group is hidden, not everything: info stays. Original and translate are hidden here,
  // where hiding all windows would destroy them.
  hide_main_windows(app);
  for (const char* label : {"exit", "main", "original", "translate"}) {
    EXPECT_EQ(platform.is_visible(label), false) << label;
  }
  EXPECT_EQ(platform.is_visible("info"), true);
  EXPECT_TRUE(platform.window("main")->skip_taskbar);
}

TEST_F(WindowHelpers, HidingTheMainWindowsWithoutMainIsReportedAfterHidingTheRest) {
  f.add("exit", true);
  CapturedReports reports;
  hide_main_windows(app);
  EXPECT_EQ(platform.is_visible("exit"), false);
  // One message and no more. The missing main does not stop the others, as exit was hidden all the
  // same.
  EXPECT_EQ(reports.messages(), (Lines{"hide_main_windows: main window not found"}));
}

TEST_F(WindowHelpers, ClosingRaisesACloseRequestWhereClosingThePopupDestroysItWithout) {
  std::vector<std::string> close_requests;
  app.on_window_event([&](const shell::WindowEvent& e) {
    // Other events also pass through this handler, and close is used only for a close request, so
    // the kind is checked first.
    if (e.kind != shell::WindowEventKind::CloseRequested) return;
    close_requests.push_back(e.label);
    e.close->prevent();  // as the window-event handler does for most windows
  });
  f.add("popup", true);
  f.add("info", true);

  close_webview_window(app, "popup");
  close_webview_window(app, "info");
  EXPECT_EQ(close_requests, (Lines{"popup", "info"}));
  // The request was refused by the handler above, so closing in this way leaves the popup alive.
  EXPECT_TRUE(platform.has_window("popup"));

  close_popup_window(app);
  // Still two: destroying the popup raised no request, so no handler had the chance to refuse it.
  EXPECT_EQ(close_requests.size(), 2u);
  EXPECT_FALSE(platform.has_window("popup"));
  EXPECT_TRUE(platform.has_window("info"));
}

TEST_F(WindowHelpers, VisibilityIsTheWindowsOwnAndFalseForAMissingWindow) {
  f.add("info", true);
  f.add("setting", false);
  EXPECT_TRUE(is_webview_window_visible(app, "info"));
  EXPECT_FALSE(is_webview_window_visible(app, "setting"));
  EXPECT_FALSE(is_webview_window_visible(app, "main"));
}

// --- navigation of main -----------------------------------------------------------------

TEST_F(WindowHelpers, NavigatingMainEmitsThePathToMainAndBringsItForward) {
  std::vector<shell::Event> heard;
  // The listener must be registered before navigating, or the event would go by unheard.
  app.listen("onNavigateUrl", [&](const shell::Event& e) { heard.push_back(e); });
  auto& main = f.add("main");
  // Hidden, minimized and without a taskbar button: bringing main forward has to undo all three.
  main.skip_taskbar = true;
  main.minimized = true;

  navigate_main(app, "/?sl=auto&tl=auto&text=");

  ASSERT_EQ(heard.size(), 1u);
  // The path arrives as a plain JSON string, with its query unchanged and the empty text parameter
  // kept.
  EXPECT_EQ(heard[0].payload, shell::Json("/?sl=auto&tl=auto&text="));
  EXPECT_EQ(heard[0].target, "main");
  EXPECT_TRUE(main.visible && main.focused);
  EXPECT_FALSE(main.minimized);
  EXPECT_FALSE(main.skip_taskbar);
}

TEST_F(WindowHelpers, NavigatingWithoutMainEmitsAndShowsNothing) {
  int heard = 0;
  app.listen("onNavigateUrl", [&](const shell::Event&) { ++heard; });
  // Another window is open, yet it is neither shown nor focused in main's place, and the event is
  // not sent either.
  f.add("welcome", true);
  platform.clear_log();
  navigate_main(app, "/image");
  EXPECT_EQ(heard, 0);
  EXPECT_TRUE(platform.log().empty());
}

// --- theme ------------------------------------------------------------------------------

struct ThemeCase {
  const char* requested;
  // The theme the windows have when the request comes; it decides the outcome only for "system".
  Theme windows;
  const char* applied;
};

TEST_F(WindowHelpers, ThemeScriptGoesToEveryWindowButTheRealtimeTranslatorsWithSystemResolved) {
  // Only the exact "dark" gives dark. "Dark" and "blue" end as light even though the windows are
  // dark, because unknown texts are not resolved like "system".
  const ThemeCase cases[] = {
      {"system", Theme::Dark, "dark"}, {"system", Theme::Light, "light"}, {"dark", Theme::Light, "dark"},
      {"light", Theme::Dark, "light"}, {"Dark", Theme::Dark, "light"},    {"blue", Theme::Dark, "light"},
  };
  const char* themed[] = {"main", "welcome", "info", "original"};
  const char* untouched[] = {"realtime-translator", "realtime-translator-language", "realtime-translator-settings"};
  for (const auto& c : cases) {
    // New windows for each case, so that their script lists start empty and exactly one script can
    // be expected.
    FakeApp g;
    for (const char* label : themed) g.add(label).theme = c.windows;
    for (const char* label : untouched) g.add(label).theme = c.windows;
    CapturedReports reports;

    apply_theme_to_all_windows(g.app, c.requested);

    const std::string expected = color_theme_script(c.applied);
    for (const char* label : themed) {
      EXPECT_EQ(g.platform.window(label)->scripts, (Lines{expected})) << c.requested << " in " << label;
    }
    for (const char* label : untouched) EXPECT_TRUE(g.platform.window(label)->scripts.empty()) << label;
    EXPECT_TRUE(reports.all().empty());
  }
}

TEST_F(WindowHelpers, WithoutWindowsTheCurrentThemeIsMissingAndReported) {
  CapturedReports reports;
  EXPECT_EQ(get_current_theme(app), std::nullopt);
  apply_theme_to_all_windows(app, "dark");
  // Two calls but one report between them, and with no window to work on the log stays empty.
  ASSERT_EQ(reports.all().size(), 1u);
  EXPECT_EQ(reports.all()[0].first, Level::Error);
  EXPECT_EQ(reports.all()[0].second, "get_current_theme error");
  EXPECT_TRUE(platform.log().empty());
}

TEST_F(WindowHelpers, NativeThemeGoesToEveryWindowRealtimeTranslatorsIncluded) {
  for (const char* label : {"welcome", "info", "realtime-translator"}) f.add(label);
  set_theme_of_all_windows(app, Theme::Dark);
  for (const char* label : {"welcome", "info", "realtime-translator"}) {
    EXPECT_EQ(platform.window(label)->theme, Theme::Dark) << label;
  }
  // No theme means following the system. It is logged as theme_system, once for each of the three
  // windows, the realtime translator among them, although that one is left out of the page
  // scripts.
  set_theme_of_all_windows(app, std::nullopt);
  EXPECT_EQ(platform.log_lines("theme_system").size(), 3u);
  EXPECT_EQ(platform.window("info")->theme, std::nullopt);
}

}  // namespace
}  // namespace zarevo
