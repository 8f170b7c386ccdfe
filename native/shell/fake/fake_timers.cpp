// Timers of the fake: they tick when the test says so.

#include <vector>

#include "shell/fake_platform.h"

namespace shell {

TimerId FakePlatform::add_timer(std::chrono::milliseconds interval, std::function<void()> tick) {
  const TimerId id = next_timer_++;
  timers_.emplace(id, std::move(tick));
  record("timer " + std::to_string(id) + " " + std::to_string(interval.count()) + "ms");
  return id;
}

void FakePlatform::remove_timer(TimerId id) {
  if (timers_.erase(id) == 0) return;
  record("timer_remove " + std::to_string(id));
}

void FakePlatform::fire_timers() {
  std::vector<TimerId> ids;
  for (const auto& [id, _] : timers_) ids.push_back(id);
  for (const TimerId id : ids) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    // A copy: the tick may remove its own timer.
    const std::function<void()> tick = it->second;
    tick();
  }
  drain();
}

}  // namespace shell
