#pragma once

// The subtitle window's hover polling: every 50 ms on the event loop it compares the pointer
// with the window's outer rectangle widened by a margin, tells the page when the pointer
// enters or leaves (a leave waits while a mouse button is down), and tells the site in main
// every 3 s that the window is alive.
//
// While the window's own crossing notices say the pointer is over it, the answer is known
// without asking the display server: the polling rests until the next health check or the
// pointer's leave, whichever comes first, so an idle window over which the pointer sits costs
// no wake-up every 50 ms. Away from the window, once the pointer has stood still for a cycle,
// it rests likewise until the pointer moves (the display tells), or a crossing notice or the
// health check comes.
//
// A timer on the event loop rather than a thread: a stop removes the timer, so nothing runs
// and nothing is emitted once stop() returns, and a start after a stop never finds an old
// poller still going. Each start has a generation of its own, which a tick must carry to act.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "shell/app.h"

namespace zarevo::realtime_translator {

class HoverPoller {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kInterval{50};
  static constexpr std::chrono::seconds kHealthEvery{3};

  explicit HoverPoller(shell::App& app, Clock clock = std::chrono::steady_clock::now);
  ~HoverPoller();
  HoverPoller(const HoverPoller&) = delete;
  HoverPoller& operator=(const HoverPoller&) = delete;

  // Starts polling with `margin` logical pixels around the window; the pointer counts as over
  // the window until a cycle finds otherwise. While it runs already nothing changes, its
  // hover state and health-check clock included, and the answer is false.
  bool start(double margin);
  // Ends the polling for good: no cycle runs and nothing is emitted after this returns.
  void stop();
  bool running() const { return timer_.has_value(); }
  // The window's crossing notices and the pointer's moves: either ends a rest at once.
  void on_window_event(const shell::WindowEvent& event);

private:
  void cycle(std::uint64_t generation);
  void hover_step();
  // Whether the pointer is within the widened window; none when it cannot be measured.
  std::optional<bool> pointer_inside();
  // The timer at `interval` (a new one only when it changes).
  void arm(std::chrono::milliseconds interval);
  std::chrono::milliseconds until_health_check() const;
  // Until the next cycle: a rest when nothing can change before the display tells.
  std::chrono::milliseconds next_interval();
  // Where this cycle measured the pointer, none where it did not: still once two in a row agree.
  void seen_at(std::optional<shell::Point> place);

  shell::App& app_;
  Clock clock_;
  std::optional<shell::TimerId> timer_;
  std::chrono::milliseconds interval_{0};
  std::uint64_t generation_ = 0;
  double margin_ = 0;
  bool inside_ = true;
  bool failing_ = false;                      // the last cycle could not measure: reported once per run of them
  std::optional<shell::Point> last_pointer_;  // the last measured place, from the window's corner
  bool still_ = false;                        // the last two measurements found it in one place
  std::chrono::steady_clock::time_point since_;
};

}  // namespace zarevo::realtime_translator
