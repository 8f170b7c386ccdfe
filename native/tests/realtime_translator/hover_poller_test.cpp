// The hover polling on the recording platform: a timer on the event loop that the test ticks,
// with a clock of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "realtime_translator/hover_poller.h"
#include "realtime_translator/payloads.h"

namespace zarevo::realtime_translator {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

class HoverPolling : public ::testing::Test {
protected:
  HoverPolling() {
    auto& w = f.add(kSubtitleWindow, true);
    w.position = {100, 200};
    w.size = {560, 245};
    f.add("main");
    for (const char* name : {kMouseEnter, kMouseLeave, kHealthCheck}) {
      f.app.listen(name, [this](const shell::Event& e) {
        heard.push_back(e.name + " " + e.target.value_or("*") + " " + e.payload.dump());
      });
    }
    pointer_at(300, 300);  // over the window
    f.app.on_window_event([this](const shell::WindowEvent& e) { poller.on_window_event(e); });
  }

  void pointer_at(double x, double y) { f.platform.set_pointer({x, y}); }
  // One cycle, `step` after the one before.
  void tick(std::chrono::milliseconds step = HoverPoller::kInterval) {
    now += step;
    f.platform.fire_timers();
  }

  testing::FakeApp f;
  std::chrono::steady_clock::time_point now{};
  HoverPoller poller{f.app, [this] { return now; }};
  Lines heard;
};

TEST_F(HoverPolling, TellsThePageOnlyWhenThePointerCrossesTheWidenedEdge) {
  ASSERT_TRUE(poller.start(5.0));
  EXPECT_EQ(f.platform.log_lines("timer"), Lines{"timer 1 50ms"});
  tick();  // starts over the window: nothing to say
  EXPECT_TRUE(heard.empty());

  struct Step {
    double x, y;
    const char* heard;  // nullptr: nothing
  };
  const Step steps[] = {
      {95, 300, nullptr},                                   // exactly 5 px left of the edge: still over it
      {94.99, 300, kMouseLeave},                            // any farther out: left
      {50, 50, nullptr},                                    // still out: said once
      {665, 450, kMouseEnter},                              // 5 px beyond the right and bottom edges
      {665, 450.01, kMouseLeave}, {300, 195, kMouseEnter},  // 5 px above the top
  };
  for (const auto& s : steps) {
    heard.clear();
    pointer_at(s.x, s.y);
    tick();
    if (s.heard) {
      EXPECT_EQ(heard, Lines{std::string(s.heard) + " realtime-translator null"}) << s.x << "," << s.y;
    } else {
      EXPECT_TRUE(heard.empty()) << s.x << "," << s.y;
    }
  }
}

TEST_F(HoverPolling, ALeaveWaitsForTheButtonWhileADragOutrunsTheWindow) {
  ASSERT_TRUE(poller.start(5.0));
  tick();
  // A resize by the corner: the pointer runs ahead of the window while the button is down.
  f.platform.set_button_held(true);
  pointer_at(700, 480);
  tick();
  tick();
  EXPECT_TRUE(heard.empty());
  // The window caught up before the release: nothing to say then either.
  pointer_at(640, 420);
  tick();
  f.platform.set_button_held(false);
  tick();
  EXPECT_TRUE(heard.empty());
  // Released outside: the leave comes with the first cycle after it.
  f.platform.set_button_held(true);
  pointer_at(10, 10);
  tick();
  EXPECT_TRUE(heard.empty());
  f.platform.set_button_held(false);
  tick();
  EXPECT_EQ(heard, Lines{"onMouseLeaveRealtimeTranslator realtime-translator null"});
  // A press outside does not hold back an enter.
  heard.clear();
  f.platform.set_button_held(true);
  pointer_at(300, 300);
  tick();
  EXPECT_EQ(heard, Lines{"onMouseEnterRealtimeTranslator realtime-translator null"});
}

TEST_F(HoverPolling, TheMarginIsInLogicalPixelsOfTheWindowsScale) {
  auto& w = *f.platform.window(kSubtitleWindow);
  w.scale = 1.5;
  w.position = {150, 300};
  w.size = {840, 367.5};
  pointer_at(142.5, 400);  // 7.5 physical px left: 5 logical
  ASSERT_TRUE(poller.start(5.0));
  tick();
  EXPECT_TRUE(heard.empty());
  pointer_at(142.4, 400);
  tick();
  EXPECT_EQ(heard, Lines{"onMouseLeaveRealtimeTranslator realtime-translator null"});
}

TEST_F(HoverPolling, APointerOutsideAtTheStartIsReportedByTheFirstCycle) {
  pointer_at(10, 10);
  ASSERT_TRUE(poller.start(5.0));
  tick();
  EXPECT_EQ(heard, Lines{"onMouseLeaveRealtimeTranslator realtime-translator null"});
}

TEST_F(HoverPolling, FailedCyclesKeepTheVerdictAndAreReportedOncePerRun) {
  testing::CapturedReports reports;
  ASSERT_TRUE(poller.start(5.0));
  tick();  // over the window
  ASSERT_TRUE(f.platform.destroy_window(kSubtitleWindow));
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(reports.messages(), Lines{"check_cursor_position error"});
  EXPECT_EQ(reports.all()[0].first, Level::Error);

  // Back, with the pointer outside: one leave and no enter.
  auto& w = f.add(kSubtitleWindow, true);
  w.position = {100, 200};
  w.size = {560, 245};
  pointer_at(10, 10);
  tick();
  EXPECT_EQ(heard, Lines{"onMouseLeaveRealtimeTranslator realtime-translator null"});
  // A new run of failures is reported again.
  f.platform.refuse("pointer", kSubtitleWindow);
  tick();
  tick();
  EXPECT_EQ(reports.messages(), Lines(2, "check_cursor_position error"));
}

TEST_F(HoverPolling, TheHealthCheckGoesToMainEveryThreeSecondsNeverSooner) {
  ASSERT_TRUE(poller.start(5.0));
  tick(2990ms);
  EXPECT_TRUE(heard.empty());
  tick(10ms);  // 3.0 s
  EXPECT_EQ(heard, Lines{"onAudioTranscriptHealthCheck main true"});
  heard.clear();
  // Counted anew from the last check, whatever the cycles failed or did.
  f.platform.refuse("pointer", kSubtitleWindow);
  for (int i = 0; i < 59; ++i) tick();  // 2.95 s
  EXPECT_TRUE(heard.empty());
  tick();  // 3.0 s
  EXPECT_EQ(heard, Lines{"onAudioTranscriptHealthCheck main true"});
}

TEST_F(HoverPolling, TenSecondsOpenGiveThreeChecks) {
  ASSERT_TRUE(poller.start(5.0));
  for (int i = 0; i < 200; ++i) tick();
  EXPECT_EQ(heard, Lines(3, "onAudioTranscriptHealthCheck main true"));
}

TEST_F(HoverPolling, OverTheWindowItselfItRestsAndAsksNothingButKeepsTheHealthCheck) {
  testing::CapturedReports reports;
  ASSERT_TRUE(poller.start(5.0));
  now += 1s;
  f.platform.set_pointer_over(kSubtitleWindow, true);  // the window's crossing notice
  // A rest until the check is due (a millisecond over), in place of the 50 ms cycles.
  EXPECT_EQ(f.platform.log_lines("timer "), (Lines{"timer 1 50ms", "timer 2 2001ms"}));
  EXPECT_EQ(f.platform.timer_count(), 1u);
  f.platform.refuse("pointer", kSubtitleWindow);  // a query now would be reported
  tick(2001ms);
  EXPECT_EQ(heard, Lines{"onAudioTranscriptHealthCheck main true"});
  tick(3001ms);
  tick(3001ms);
  EXPECT_EQ(heard, Lines(3, "onAudioTranscriptHealthCheck main true"));
  EXPECT_EQ(f.platform.log_lines("timer "), (Lines{"timer 1 50ms", "timer 2 2001ms", "timer 3 3001ms"}));
  EXPECT_TRUE(reports.messages().empty());
}

TEST_F(HoverPolling, TheCrossingNoticesWakeThePollingAndTellThePageAtOnce) {
  ASSERT_TRUE(poller.start(5.0));
  f.platform.set_pointer_over(kSubtitleWindow, true);
  // Out into the margin: still over the widened window, and polled every 50 ms again.
  pointer_at(97, 300);
  f.platform.set_pointer_over(kSubtitleWindow, false);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(f.platform.log_lines("timer "), (Lines{"timer 1 50ms", "timer 2 3001ms", "timer 3 50ms"}));
  pointer_at(50, 50);
  tick();
  EXPECT_EQ(heard, Lines{"onMouseLeaveRealtimeTranslator realtime-translator null"});
  // Back over the window: the page hears it with the notice, not a cycle later.
  heard.clear();
  pointer_at(300, 300);
  f.platform.set_pointer_over(kSubtitleWindow, true);
  EXPECT_EQ(heard, Lines{"onMouseEnterRealtimeTranslator realtime-translator null"});
  // Another window's notices and those after a stop change nothing.
  heard.clear();
  f.platform.set_pointer_over("main", true);
  EXPECT_EQ(f.platform.timer_count(), 1u);
  poller.stop();
  f.platform.set_pointer_over(kSubtitleWindow, false);
  EXPECT_EQ(f.platform.timer_count(), 0u);
  EXPECT_TRUE(heard.empty());
}

TEST_F(HoverPolling, AwayAndStillItRestsUntilThePointerMovesAndKeepsTheHealthCheck) {
  pointer_at(10, 10);
  ASSERT_TRUE(poller.start(5.0));
  tick();  // the leave; one place seen so far
  EXPECT_FALSE(f.platform.watching_pointer(kSubtitleWindow));
  tick();  // the same place: a rest until the check is due, waiting for a move
  EXPECT_TRUE(f.platform.watching_pointer(kSubtitleWindow));
  EXPECT_EQ(f.platform.log_lines("timer "), (Lines{"timer 1 50ms", "timer 2 2901ms"}));
  EXPECT_EQ(heard, Lines{"onMouseLeaveRealtimeTranslator realtime-translator null"});

  // The check comes on time and the rest goes on after it.
  heard.clear();
  tick(2901ms);
  EXPECT_EQ(heard, Lines{"onAudioTranscriptHealthCheck main true"});
  EXPECT_TRUE(f.platform.watching_pointer(kSubtitleWindow));

  // A move wakes it at once: the page hears the enter with the move, not at the next check.
  heard.clear();
  f.platform.move_pointer({300, 300});
  EXPECT_EQ(heard, Lines{"onMouseEnterRealtimeTranslator realtime-translator null"});
  EXPECT_EQ(f.platform.log_lines("timer ").back(), "timer 4 50ms");
  // Moving on, away again: polled until it stands still once more.
  heard.clear();
  pointer_at(20, 20);
  tick();
  EXPECT_EQ(heard, Lines{"onMouseLeaveRealtimeTranslator realtime-translator null"});
  EXPECT_FALSE(f.platform.watching_pointer(kSubtitleWindow));
  tick();
  EXPECT_TRUE(f.platform.watching_pointer(kSubtitleWindow));

  // A stop ends the watch with the polling: a later move is heard by nobody.
  poller.stop();
  EXPECT_FALSE(f.platform.watching_pointer(kSubtitleWindow));
  heard.clear();
  f.platform.move_pointer({300, 300});
  EXPECT_TRUE(heard.empty());
}

TEST_F(HoverPolling, AStillPointerIsPolledWhileAButtonIsDownOrTheDisplayCannotTellOfMoves) {
  const struct {
    const char* name;
    bool button_held;
    bool watch_refused;
  } cases[] = {{"a button down", true, false}, {"no word of moves", false, true}};
  for (const auto& c : cases) {
    testing::FakeApp app;
    auto& w = app.add(kSubtitleWindow, true);
    w.position = {100, 200};
    w.size = {560, 245};
    app.platform.set_pointer({10, 10});
    app.platform.set_button_held(c.button_held);
    if (c.watch_refused) app.platform.refuse("watch_pointer", kSubtitleWindow);
    std::chrono::steady_clock::time_point t{};
    HoverPoller p{app.app, [&t] { return t; }};
    ASSERT_TRUE(p.start(5.0));
    for (int i = 0; i < 5; ++i) {
      t += HoverPoller::kInterval;
      app.platform.fire_timers();
    }
    EXPECT_EQ(app.platform.log_lines("timer "), Lines{"timer 1 50ms"}) << c.name;
    EXPECT_FALSE(app.platform.watching_pointer(kSubtitleWindow)) << c.name;
  }
}

TEST_F(HoverPolling, AStopEndsItForSureAndNothingIsEmittedAfterIt) {
  ASSERT_TRUE(poller.start(5.0));
  tick();
  poller.stop();
  EXPECT_FALSE(poller.running());
  EXPECT_EQ(f.platform.timer_count(), 0u);
  pointer_at(10, 10);
  now += 10s;
  f.platform.fire_timers();
  EXPECT_TRUE(heard.empty());
  poller.stop();  // a second stop changes nothing
  EXPECT_EQ(f.platform.log_lines("timer_remove"), Lines{"timer_remove 1"});
}

TEST_F(HoverPolling, TwoStartsMakeOnePollerThatKeepsItsStateAndClock) {
  ASSERT_TRUE(poller.start(5.0));
  pointer_at(10, 10);
  tick();
  now += 2s;
  EXPECT_FALSE(poller.start(5.0));
  EXPECT_EQ(f.platform.timer_count(), 1u);
  heard.clear();
  tick();  // 2.1 s since the first start: the clock was not reset, nor the verdict
  EXPECT_TRUE(heard.empty());
  tick(900ms);
  EXPECT_EQ(heard, Lines{"onAudioTranscriptHealthCheck main true"});
}

TEST_F(HoverPolling, AStartRightAfterAStopBeginsAFreshPoller) {
  ASSERT_TRUE(poller.start(5.0));
  pointer_at(10, 10);
  tick();  // left
  now += 2900ms;
  poller.stop();
  ASSERT_TRUE(poller.start(5.0));  // within one cycle of the stop
  EXPECT_EQ(f.platform.timer_count(), 1u);
  EXPECT_EQ(f.platform.log_lines("timer "), (Lines{"timer 1 50ms", "timer 2 50ms"}));
  heard.clear();
  tick();  // the new one starts over the window again, and its clock at zero
  EXPECT_EQ(heard, Lines{"onMouseLeaveRealtimeTranslator realtime-translator null"});
}

TEST_F(HoverPolling, AStopFromInsideACycleEndsIt) {
  // A listener that hides the window as soon as it hears the pointer leave.
  f.app.listen(kMouseLeave, [this](const shell::Event&) { poller.stop(); });
  ASSERT_TRUE(poller.start(5.0));
  pointer_at(10, 10);
  tick();
  EXPECT_FALSE(poller.running());
  now += 5s;
  f.platform.fire_timers();
  EXPECT_EQ(heard, Lines{"onMouseLeaveRealtimeTranslator realtime-translator null"});
}

}  // namespace
}  // namespace zarevo::realtime_translator
