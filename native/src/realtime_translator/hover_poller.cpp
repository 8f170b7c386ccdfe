#include "realtime_translator/hover_poller.h"

#include <algorithm>
#include <cmath>

#include "realtime_translator/payloads.h"
#include "report/report.h"

namespace zarevo::realtime_translator {

HoverPoller::HoverPoller(shell::App& app, Clock clock) : app_(app), clock_(std::move(clock)) {}

HoverPoller::~HoverPoller() {
  stop();
}

bool HoverPoller::start(double margin) {
  if (timer_) return false;
  margin_ = margin;
  inside_ = true;
  failing_ = false;
  seen_at(std::nullopt);
  since_ = clock_();
  ++generation_;
  arm(kInterval);
  return true;
}

void HoverPoller::stop() {
  if (!timer_) return;
  ++generation_;
  app_.platform().remove_timer(*timer_);
  app_.platform().stop_watching_pointer_move(kSubtitleWindow);
  timer_.reset();
}

void HoverPoller::on_window_event(const shell::WindowEvent& event) {
  if (!timer_ || event.label != kSubtitleWindow) return;
  using enum shell::WindowEventKind;
  if (event.kind == PointerOver || event.kind == PointerLeft || event.kind == PointerMoved) {
    cycle(generation_);
  }
}

void HoverPoller::arm(std::chrono::milliseconds interval) {
  if (timer_ && interval == interval_) return;
  auto& platform = app_.platform();
  if (timer_) platform.remove_timer(*timer_);
  interval_ = interval;
  const std::uint64_t generation = generation_;
  timer_ = platform.add_timer(interval, [this, generation] { cycle(generation); });
}

std::chrono::milliseconds HoverPoller::until_health_check() const {
  using std::chrono::milliseconds;
  // A millisecond over: a tick a hair early would find less than the whole 3 s passed.
  const auto left = std::chrono::ceil<milliseconds>(kHealthEvery - (clock_() - since_)) + milliseconds{1};
  return std::max(left, milliseconds{1});
}

void HoverPoller::cycle(std::uint64_t generation) {
  // A listener of what a cycle emits may stop the polling, or stop and start it again.
  const auto current = [&] { return timer_ && generation == generation_; };
  if (!current()) return;
  hover_step();
  if (!current()) return;
  // More than two whole seconds: the first check comes at 3 s, never sooner.
  if (std::chrono::duration_cast<std::chrono::seconds>(clock_() - since_) >= kHealthEvery) {
    emit_audio_transcript_health_check(app_, "main", true);
    since_ = clock_();
    if (!current()) return;
  }
  arm(next_interval());
}

std::chrono::milliseconds HoverPoller::next_interval() {
  auto& platform = app_.platform();
  // Over the window itself: nothing can change before its leave, which wakes the polling.
  if (platform.pointer_over(kSubtitleWindow)) return until_health_check();
  // Still, away from it: nothing changes before the pointer moves. Not while a button is down,
  // whose release would end a held leave without a move.
  if (still_ && !platform.pointer_button_held() && platform.watch_pointer_move(kSubtitleWindow)) {
    return until_health_check();
  }
  platform.stop_watching_pointer_move(kSubtitleWindow);
  return kInterval;
}

void HoverPoller::hover_step() {
  const auto inside = pointer_inside();
  if (!inside || *inside == inside_) return;
  // A drag by the window's edge can outrun the window: the pointer stays over it until the
  // button is up, or its controls would hide and end the resize half way.
  if (!*inside && app_.platform().pointer_button_held()) return;
  inside_ = *inside;
  app_.emit_to(kSubtitleWindow, inside_ ? kMouseEnter : kMouseLeave, nullptr);
}

void HoverPoller::seen_at(std::optional<shell::Point> place) {
  still_ = place && last_pointer_ && last_pointer_->x == place->x && last_pointer_->y == place->y;
  last_pointer_ = place;
}

std::optional<bool> HoverPoller::pointer_inside() {
  auto& platform = app_.platform();
  // Over the window itself, so within its margin: no need to ask the display server.
  if (platform.pointer_over(kSubtitleWindow)) {
    failing_ = false;
    seen_at(std::nullopt);
    return true;
  }
  const auto scale = platform.scale_factor(kSubtitleWindow);
  const auto size = platform.outer_size(kSubtitleWindow);
  const auto pointer = platform.pointer_position(kSubtitleWindow);
  if (!scale || !size || !pointer || !std::isnormal(*scale) || *scale < 0) {
    // The verdict stays as it was. One report per run of failed cycles: one every 50 ms
    // would flood the reports while the window cannot be measured.
    if (!failing_) report(Level::Error, "check_cursor_position error");
    failing_ = true;
    seen_at(std::nullopt);
    return std::nullopt;
  }
  failing_ = false;
  seen_at(*pointer);
  const double s = *scale;
  const double m = margin_;
  const double x = pointer->x / s;
  const double y = pointer->y / s;
  return -m <= x && x <= size->width / s + m && -m <= y && y <= size->height / s + m;
}

}  // namespace zarevo::realtime_translator
