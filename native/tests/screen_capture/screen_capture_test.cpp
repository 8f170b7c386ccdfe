// A whole capture on the recording platform, with two and three monitors: the overlays over
// still pictures (taken once the screen has settled where main was), the area cut from the
// picture of the overlay it was dragged on, the site's options to the capture windows alone,
// and the three ways out.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app_fixture.h"
#include "commands/commands.h"
#include "screen_capture/png_data_url.h"
#include "screen_capture/screen_capture.h"
#include "shell/fake_platform.h"
#include "windows/webview_window.h"

namespace zarevo {
namespace {

using shell::Image;
using shell::Json;
using shell::Monitor;
using testing::FakeApp;

// The virtual screen from (-60, -10) to (64, 48); each pixel tells where it is.
constexpr std::int32_t kLeft = -60, kTop = -10;
// The extent is exactly the union of the two named monitors: -60 + 124 = 64 and -10 + 58 = 48. The
// corner below HDMI-1 (x under 0, y from 30) belongs to no monitor.
constexpr int kWidth = 124, kHeight = 58;

// Coordinates wrap modulo 256, so (-60, -10) gives 196, 246, 66, 255. The screen is under 256
// pixels in both directions, so the first two bytes alone tell every pixel apart, and a picture
// cut one pixel off fails its comparison.
std::array<std::uint8_t, 4> colour_at(std::int32_t x, std::int32_t y) {
  return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x * 3 + y), 255};
}

// Rows run from the top with four bytes a pixel and no padding. Image coordinates start at zero,
// so pixel (0, 0) holds the colour of screen position (kLeft, kTop).
Image pattern() {
  Image i{kWidth, kHeight, shell::Bytes(std::size_t{kWidth} * kHeight * 4)};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto c = colour_at(kLeft + x, kTop + y);
      std::copy(c.begin(), c.end(), &i.rgba[(std::size_t(y) * kWidth + x) * 4]);
    }
  }
  return i;
}

// Alpha is zero here too, while every pattern pixel has 255, so no pixel of this screen can pass
// for one of the pattern.
Image black() {
  return {kWidth, kHeight, shell::Bytes(std::size_t{kWidth} * kHeight * 4, 0)};
}

// The primary, and one left of and above it at 1.5; a third right of the primary at 2.0.
const std::vector<Monitor> kTwo = {{"DP-1", 0, 0, 64, 48, 1.0}, {"HDMI-1", -60, -10, 60, 40, 1.5}};
// The third monitor has neither a name nor a size, and it starts at x = 64, just past the last
// column of the pattern. It stands for a monitor whose picture cannot be taken.
const std::vector<Monitor> kThree = {
    {"DP-1", 0, 0, 64, 48, 1.0}, {"HDMI-1", -60, -10, 60, 40, 1.5}, {std::nullopt, 64, 0, 0, 0, 2.0}};

// Handed to the capture as its waiting times. The bound is really slept through in one test, so
// raising it slows the suite.
constexpr std::chrono::milliseconds kQuiet{30}, kBound{150};

// Every command the tests send has to be listed, since the fixture grants access by these names.
// The listen command is among them because pages subscribe over the same route.
constexpr const char* kCommands[] = {
    "screen_capture_start",    "screen_capture_retry", "screen_capture_area_selected", "screen_capture_option_send",
    "screen_capture_complete", "capture_close",        "plugin:event|listen"};

// Runs the capture against the fake platform with the worker replaced by a queue. Nothing handed
// to the worker happens until run_jobs, so a test can look at the state between a start and its
// pictures.
class ScreenCaptureTest : public ::testing::Test {
protected:
  // The order matters: the listen calls at the end are real commands sent from the windows, so the
  // access entries, the command handler and both windows have to be in place first. "info" is an
  // ordinary window that shows which events stay away from it.
  explicit ScreenCaptureTest(const std::vector<Monitor>& monitors = kTwo) {
    for (const char* name : kCommands) f.access.allowed[name] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    f.platform.screen().set_monitors(monitors);
    f.platform.screen().set_screen(pattern(), kLeft, kTop);
    capture.fill(table);
    fill_core_commands(table);
    f.app.set_command_handler(command_handler(table));
    auto& main = f.add("main", true);
    main.size = {40, 30};
    f.add("info", true);
    listen("main", "onRequestCaptureOption");
    listen("main", "onScreenCaptured");
    listen("info", "onReceiveCaptureOptions");
  }

  // Sends the command as the page of window `from` would. A missing answer is recorded as a
  // failure and turned into an error reply, so callers can read `ok` without checking for an
  // answer first.
  shell::Reply call(const std::string& from, const std::string& command, Json args = Json::object()) {
    const auto reply = f.platform.send(from, Json{{"cmd", command}, {"payload", std::move(args)}}.dump());
    EXPECT_TRUE(reply) << command;
    return reply.value_or(shell::Reply::error("<no answer>"));
  }
  // The assertion ends only this helper; a test goes on after a refused subscription, with the
  // failure recorded.
  void listen(const std::string& label, const std::string& event) {
    ASSERT_TRUE(call(label, "plugin:event|listen", {{"event", event}, {"handler", 1}}).ok) << label << " " << event;
  }
  // Payloads, as JSON text in the order sent, of one event delivered to a window's page.
  std::vector<std::string> events(const std::string& label, const std::string& event) {
    std::vector<std::string> out;
    for (const auto& d : f.platform.dispatched(label)) {
      // Parsed with key order kept, because the tests compare the dumped payload with exact text,
      // order of keys included.
      const auto message = shell::OrderedJson::parse(d);
      if (message["event"] == event) out.push_back(message["payload"].dump());
    }
    return out;
  }
  // Keeps the order in which the platform lists its windows, which the tests compare as well.
  std::vector<std::string> capture_windows() {
    std::vector<std::string> out;
    for (const auto& label : f.platform.window_labels()) {
      if (label.starts_with("capture-")) out.push_back(label);
    }
    return out;
  }
  // The overlays can subscribe only once they exist, so this comes after the start. Tests that
  // expect an event in an overlay rely on it.
  void start_and_build() {
    ASSERT_TRUE(call("main", "screen_capture_start").ok);
    run_jobs();
    for (const auto& label : capture_windows()) listen(label, "onReceiveCaptureOptions");
  }
  // Each job leaves the queue before it runs, since it may queue another and so move the vector's
  // elements. Draining before the next check for emptiness also picks up jobs queued by what the
  // drain runs.
  void run_jobs() {
    while (!jobs.empty()) {
      auto job = std::move(jobs.front());
      jobs.erase(jobs.begin());
      job();
      f.platform.drain();
    }
  }
  // Returns null on success, otherwise the error value. The monitor name is always "x", which
  // matches no monitor, so a correct cut shows that the overlay decides the monitor. The reply is
  // taken before the queued jobs run, so what those do has to be checked through the events.
  Json select(const std::string& from, Json area) {
    const auto reply =
        call(from, "screen_capture_area_selected", {{"webview", from}, {"area", area}, {"monitor", "x"}});
    run_jobs();
    return reply.ok ? Json(nullptr) : reply.value;
  }

  FakeApp f;
  std::vector<std::function<void()>> jobs;
  // The lambda reaches `jobs` through `this`. `f` and `jobs` are declared earlier, so they are
  // built before the capture and destroyed after it.
  ScreenCapture capture{f.app, {kQuiet, kBound, [this](std::function<void()> job) { jobs.push_back(std::move(job)); }}};
  CommandTable table;
};

TEST_F(ScreenCaptureTest, AStartHidesMainThenCoversEachMonitorWithItsStillPicture) {
  ASSERT_TRUE(call("main", "screen_capture_start").ok);
  EXPECT_TRUE(process_state().main_visible_before_capture.get());
  // Main goes once the screen beneath it is watched, which the worker does.
  EXPECT_TRUE(f.platform.window("main")->visible);
  // Built and placed while the pictures are taken, but not shown without them.
  EXPECT_EQ(capture_windows(), (std::vector<std::string>{"capture-0", "capture-1"}));
  // The place stays in screen pixels, but the size is divided by the scale and cut to whole
  // numbers: 60 / 1.5 = 40 and 40 / 1.5 = 26.67, giving 40x26.
  EXPECT_EQ(f.platform.log_lines("cover "),
            (std::vector<std::string>{"cover capture-0 DP-1 0,0 64x48", "cover capture-1 HDMI-1 -60,-10 40x26"}));
  // Another start before the pictures are taken builds no second set and shows none.
  f.platform.clear_log();
  ASSERT_TRUE(call("main", "screen_capture_start").ok);
  EXPECT_FALSE(f.platform.window("main")->visible);
  // The first start's job is still waiting, so a count of one means the second start queued
  // nothing. Main is hidden by now all the same, without the job having run.
  EXPECT_EQ(jobs.size(), 1u);
  EXPECT_EQ(capture_windows().size(), 2u);
  for (const char* label : {"capture-0", "capture-1"}) {
    EXPECT_FALSE(f.platform.window(label)->visible || f.platform.window(label)->backdrop) << label;
  }
  EXPECT_TRUE(f.platform.log_lines("cover ").empty());
  run_jobs();
  EXPECT_EQ(capture_windows(), (std::vector<std::string>{"capture-0", "capture-1"}));
  // Pictures are in the monitor's own pixels, so capture-1 has 60x40 here against 40x26 for its
  // window.
  EXPECT_EQ(f.platform.log_lines("backdrop "),
            (std::vector<std::string>{"backdrop capture-0 64x48", "backdrop capture-1 60x40"}));
  for (const char* label : {"capture-0", "capture-1"}) {
    const auto* w = f.platform.window(label);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->visible && w->input_grab && w->fullscreen) << label;
    EXPECT_EQ(w->url, f.app.local_url("/capture"));
  }
  // The backdrop is the monitor's own part of the screen.
  const auto& backdrop = *f.platform.window("capture-1")->backdrop;
  const auto corner = colour_at(-60, -10);
  EXPECT_TRUE(std::equal(corner.begin(), corner.end(), backdrop.rgba.begin()));
}

TEST_F(ScreenCaptureTest, TheAreaIsCutFromTheStillPictureOfTheOverlayItWasDraggedOn) {
  start_and_build();
  // What the screen shows now is the overlays, not what the user selected on.
  f.platform.screen().set_screen(black(), kLeft, kTop);
  // Dragged at 1.5: (2, 3, 20, 11) is (3, 4, 30, 16) of the monitor's pixels.
  EXPECT_TRUE(select("capture-1", Json::array({2, 3, 20, 11})).is_null());
  // A selection leaves only the overlay it was made on, which stays up for the options that
  // follow.
  EXPECT_FALSE(f.platform.window("capture-0")->visible);
  EXPECT_TRUE(f.platform.window("capture-1")->visible);
  const auto sent = events("main", "onRequestCaptureOption");
  ASSERT_EQ(sent.size(), 1u);
  const auto request = shell::OrderedJson::parse(sent[0]);
  // The page gets `base64` ahead of `webview`; plain alphabetical order would give the same.
  EXPECT_EQ(request.begin().key(), "base64");
  EXPECT_EQ(request["webview"], "capture-1");
  const auto image = testing::decode_png_data_url(request["base64"].get<std::string>());
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 30);
  ASSERT_EQ(image->height, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 30; ++x) {
      // The area's start (2, 3) times 1.5 is (3, 4.5), cut to (3, 4), and the monitor's origin
      // (-60, -10) moves it to (-57, -6). The size goes the same way: 20 x 11 becomes 30 x 16.5,
      // cut to 30 x 16.
      const auto want = colour_at(-57 + x, -6 + y);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), &image->rgba[(std::size_t(y) * 30 + x) * 4])) << x << "," << y;
    }
  }
  // One grab per monitor was made for the backdrops. A third would mean the selection had read the
  // screen again, which is black by now.
  EXPECT_TRUE(f.platform.screen().grabs().size() == 2u) << "only the two monitors' pictures are read";
}

TEST_F(ScreenCaptureTest, ThePageCommandsAreTheCapturePagesAlone) {
  start_and_build();
  struct Case {
    const char* from;
    std::optional<std::string> url;
  };
  // The first two callers have the wrong label. The third has the right label but shows a page
  // from another site, so the label alone must not be enough.
  for (const auto& [from, url] : std::vector<Case>{
           {"main", std::nullopt}, {"info", std::nullopt}, {"capture-0", std::string("https://example.com/capture")}}) {
    for (const char* command :
         {"screen_capture_area_selected", "screen_capture_complete", "screen_capture_retry", "capture_close"}) {
      // One set of arguments serves all four commands and names a real overlay, so a refusal comes
      // from who is asking and not from something left out.
      const Json args = {{"webview", "capture-0"},
                         {"area", Json::array({0, 0, 20, 20})},
                         {"monitor", "DP-1"},
                         {"languages", {{"source", "ko"}, {"target", "en"}}},
                         {"base64", "x"}};
      const auto reply = f.platform.send(from, Json{{"cmd", command}, {"payload", args}}.dump(), url);
      ASSERT_TRUE(reply);
      EXPECT_FALSE(reply->ok) << from << " " << command;
    }
  }
  // Anything a refused command had queued would run here and show up in the checks below.
  run_jobs();
  EXPECT_EQ(capture_windows().size(), 2u);
  EXPECT_TRUE(f.platform.window("capture-0")->visible && f.platform.window("capture-1")->visible);
  EXPECT_TRUE(events("main", "onRequestCaptureOption").empty());
  EXPECT_TRUE(events("main", "onScreenCaptured").empty());
}

TEST_F(ScreenCaptureTest, OptionsReachTheCaptureWindowsAloneInTheirOrder) {
  start_and_build();
  const Json payload = {{"base64", "data:image/png;base64,AAAA"},
                        {"webview", "capture-1"},
                        {"languages", Json::array({"auto", "en"})},
                        {"supported_language_set", {{"ko", {"en", "ja"}}, {"auto", {"en"}}}},
                        {"supported_languages", {"ko", "auto"}}};
  ASSERT_TRUE(call("main", "screen_capture_option_send", {{"payload", payload}}).ok);
  // The language pair becomes an object with source and target, `webview` is dropped, and the
  // set's keys come out sorted. The source languages are a list and keep the order given, "ko"
  // before "auto".
  const std::string expected =
      R"({"base64":"data:image/png;base64,AAAA","languages":{"source":"auto","target":"en"},)"
      R"("supportedLanguageSet":{"auto":["en"],"ko":["en","ja"]},"supportedSourceLanguages":["ko","auto"]})";
  // The payload names capture-1 only, yet both overlays get the same text.
  EXPECT_EQ(events("capture-0", "onReceiveCaptureOptions"), std::vector<std::string>{expected});
  EXPECT_EQ(events("capture-1", "onReceiveCaptureOptions"), std::vector<std::string>{expected});
  EXPECT_TRUE(events("info", "onReceiveCaptureOptions").empty());
  // Options naming no capture window are answered and go nowhere.
  for (const char* webview : {"info", "capture-7"}) {
    Json other = payload;
    other["webview"] = webview;
    EXPECT_TRUE(call("main", "screen_capture_option_send", {{"payload", other}}).ok);
  }
  // Still the one event from the first send, so the two misdirected ones added nothing.
  EXPECT_EQ(events("capture-0", "onReceiveCaptureOptions").size(), 1u);
  EXPECT_TRUE(events("info", "onReceiveCaptureOptions").empty());
}

TEST_F(ScreenCaptureTest, CompleteClosesEveryOverlayAndHandsThePictureToMain) {
  // Main starts out fullscreen so that the check after completion can see it come back as a normal
  // window.
  ASSERT_TRUE(f.platform.set_fullscreen("main", true));
  start_and_build();
  select("capture-1", Json::array({0, 0, 20, 20}));
  EXPECT_TRUE(
      call("capture-1", "screen_capture_complete",
           {{"languages", {{"source", "ko"}, {"target", "en"}, {"x", 1}}}, {"base64", "data:image/png;base64,QQ=="}})
          .ok);
  EXPECT_TRUE(capture_windows().empty());
  const auto* main = f.platform.window("main");
  EXPECT_TRUE(main->visible);
  EXPECT_FALSE(main->fullscreen);
  // The picture's text passes through unchanged, the languages are flattened into two keys, and
  // the extra "x" is left out.
  EXPECT_EQ(events("main", "onScreenCaptured"),
            std::vector<std::string>{
                R"({"base64":"data:image/png;base64,QQ==","sourceLanguage":"ko","targetLanguage":"en"})"});
}

TEST_F(ScreenCaptureTest, RetryShowsTheSameSetAndCloseBringsMainBackAsItWas) {
  start_and_build();
  select("capture-0", Json::array({0, 0, 20, 20}));
  EXPECT_FALSE(f.platform.window("capture-1")->visible);
  f.platform.clear_log();
  EXPECT_TRUE(call("capture-0", "screen_capture_retry").ok);
  // No job and no window creation: the retry shows the existing overlays again, with main still
  // hidden.
  EXPECT_TRUE(jobs.empty());
  EXPECT_TRUE(f.platform.log_lines("create").empty());
  EXPECT_TRUE(f.platform.window("capture-0")->visible && f.platform.window("capture-1")->visible);
  EXPECT_FALSE(f.platform.window("main")->visible);
  // Closing from one overlay, here not the one selected on, takes down the whole set.
  EXPECT_TRUE(call("capture-1", "capture_close").ok);
  EXPECT_TRUE(capture_windows().empty());
  EXPECT_TRUE(f.platform.window("main")->visible);

  // Started with main hidden, a close leaves it hidden; the next start builds a new set.
  ASSERT_TRUE(f.platform.hide("main"));
  start_and_build();
  EXPECT_EQ(capture_windows().size(), 2u);
  EXPECT_TRUE(call("capture-0", "capture_close").ok);
  EXPECT_TRUE(capture_windows().empty());
  EXPECT_FALSE(f.platform.window("main")->visible);
}

TEST_F(ScreenCaptureTest, OverlaysClosedBeforeTheirPicturesCameAreNotShownAgain) {
  ASSERT_TRUE(call("main", "screen_capture_start").ok);
  // The job of the first start is still queued at this point, so when it runs it finds its
  // overlays gone and must neither show nor rebuild them.
  close_capture_windows(f.app);
  run_jobs();
  EXPECT_TRUE(capture_windows().empty());
  // The next start builds a set of its own.
  ASSERT_TRUE(call("main", "screen_capture_start").ok);
  run_jobs();
  EXPECT_EQ(capture_windows(), (std::vector<std::string>{"capture-0", "capture-1"}));
  EXPECT_TRUE(f.platform.window("capture-0")->visible);
}

TEST_F(ScreenCaptureTest, WithoutMonitorsMainStaysAndNothingIsBuilt) {
  f.platform.remove_screen_grabber();
  // Has to exist before the start, whose message it collects. The command itself still answers ok;
  // the lack of monitors is told only through the report.
  testing::CapturedReports reports;
  EXPECT_TRUE(call("main", "screen_capture_start").ok);
  EXPECT_TRUE(jobs.empty());
  EXPECT_TRUE(f.platform.window("main")->visible);
  EXPECT_TRUE(capture_windows().empty());
  EXPECT_EQ(reports.messages(), std::vector<std::string>{"start_screen_capture: no monitor to capture"});
}

// The screen where main was, as the watch sees it: main's ghost until the program beneath
// redraws, then the pattern.
class Settle : public ScreenCaptureTest {
protected:
  Settle() {
    auto& main = *f.platform.window("main");
    // The fractions test the rounding outward: main spans 10.5 to 50.5 across and 5 to 35.25 down,
    // so the whole pixels holding it run from 10 to 51 and from 5 to 36, an area of 41x31 at (10,
    // 5).
    main.position = {10.5, 5};
    main.size = {40, 30.25};
    f.platform.screen().set_screen(black(), kLeft, kTop);
  }

  struct Waited {
    std::chrono::milliseconds quiet{-1}, bound{-1};
    bool main_visible = true;
  };
  // A wait that redraws the screen and answers `settled`.
  void settle_with(bool settled) {
    // The redraw happens inside the wait, so a picture taken before the wait is black and one
    // taken after it shows the pattern. Main's visibility is noted at the same moment to prove it
    // was hidden first.
    f.platform.screen().set_settle([this, settled](std::chrono::milliseconds quiet, std::chrono::milliseconds bound) {
      waits.push_back({quiet, bound, f.platform.window("main")->visible});
      f.platform.screen().set_screen(pattern(), kLeft, kTop);
      return settled;
    });
  }
  // Every overlay shown over the pattern, not over main's ghost.
  void expect_shown_over_the_pattern() {
    ASSERT_EQ(capture_windows(), (std::vector<std::string>{"capture-0", "capture-1"}));
    for (const auto& label : capture_windows()) {
      const auto* w = f.platform.window(label);
      ASSERT_TRUE(w->visible && w->backdrop) << label;
      // The first pixel is each monitor's top left corner, and it is enough to tell the pattern
      // from the all-zero screen.
      const auto corner = label == "capture-0" ? colour_at(0, 0) : colour_at(-60, -10);
      EXPECT_TRUE(std::equal(corner.begin(), corner.end(), w->backdrop->rgba.begin())) << label;
    }
  }

  std::vector<Waited> waits;
};

TEST_F(Settle, MainGoesOnceItsPlaceIsWatchedAndTheScreenIsReadOnceThatSettled) {
  // Both answers must end alike: reaching the bound without a quiet screen still shows the
  // overlays and reports nothing.
  for (const bool settled : {true, false}) {
    SCOPED_TRACE(settled ? "settled" : "the bound came first");
    waits.clear();
    // The previous round left main hidden, and a hidden main would skip the watch altogether.
    ASSERT_TRUE(f.platform.show("main"));
    settle_with(settled);
    testing::CapturedReports reports;
    ASSERT_TRUE(call("main", "screen_capture_start").ok);
    run_jobs();
    // Main's outer rectangle, in whole pixels that hold all of it.
    EXPECT_EQ(f.platform.screen().watches().back(), (shell::PixelArea{10, 5, 41, 31}));
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].quiet, kQuiet);
    EXPECT_EQ(waits[0].bound, kBound);
    EXPECT_FALSE(waits[0].main_visible) << "the wait began before main was hidden";
    expect_shown_over_the_pattern();
    EXPECT_TRUE(reports.messages().empty());
    // Puts the next round back at its beginning, with no overlays and the black screen.
    close_capture_windows(f.app);
    f.platform.screen().set_screen(black(), kLeft, kTop);
  }
}

TEST_F(Settle, StartedWithMainHiddenNothingIsWatchedOrWaitedFor) {
  ASSERT_TRUE(f.platform.hide("main"));
  // Installed only to catch a wait that should not happen; it would leave an entry in `waits`. As
  // nothing redraws the screen here, the pattern is set by hand.
  settle_with(true);
  f.platform.screen().set_screen(pattern(), kLeft, kTop);
  ASSERT_TRUE(call("main", "screen_capture_start").ok);
  // One job: the pictures, at once.
  ASSERT_EQ(jobs.size(), 1u);
  run_jobs();
  EXPECT_TRUE(f.platform.screen().watches().empty());
  EXPECT_TRUE(waits.empty());
  expect_shown_over_the_pattern();
}

TEST_F(Settle, AScreenThatCannotBeWatchedIsGivenTheBound) {
  f.platform.screen().set_settle(std::nullopt);
  f.platform.screen().set_screen(pattern(), kLeft, kTop);
  ASSERT_TRUE(call("main", "screen_capture_start").ok);
  // Taken after the command and before the jobs, so the time measured is spent in the worker's
  // part. Only a lower limit is checked, which a slow machine cannot break.
  const auto began = std::chrono::steady_clock::now();
  run_jobs();
  EXPECT_GE(std::chrono::steady_clock::now() - began, kBound);
  EXPECT_EQ(f.platform.screen().watches().size(), 1u);
  EXPECT_FALSE(f.platform.window("main")->visible);
  expect_shown_over_the_pattern();
}

class ThreeMonitors : public ScreenCaptureTest {
protected:
  ThreeMonitors() : ScreenCaptureTest(kThree) {}
};

// Starts through the function itself and not through a page's command, so no window is the sender.
TEST_F(ThreeMonitors, TheMenuItemStartsOneOverlayPerMonitorAndASelectionHidesTheOthers) {
  start_screen_capture(f.app);
  run_jobs();
  EXPECT_EQ(capture_windows(), (std::vector<std::string>{"capture-0", "capture-1", "capture-2"}));
  EXPECT_FALSE(f.platform.window("main")->visible);
  // A monitor without pixels on the screen gets no picture, and its overlay stays transparent.
  EXPECT_FALSE(f.platform.window("capture-2")->backdrop);
  for (const auto& label : capture_windows()) listen(label, "onReceiveCaptureOptions");
  // With no picture behind this overlay there is nothing to cut, yet main is still asked for
  // options, with the bare prefix as the picture.
  select("capture-2", Json::array({0, 0, 20, 20}));
  EXPECT_FALSE(f.platform.window("capture-0")->visible);
  EXPECT_FALSE(f.platform.window("capture-1")->visible);
  EXPECT_TRUE(f.platform.window("capture-2")->visible);
  EXPECT_EQ(events("main", "onRequestCaptureOption"),
            std::vector<std::string>{R"({"base64":"data:image/png;base64,","webview":"capture-2"})"});
}

}  // namespace
}  // namespace zarevo
