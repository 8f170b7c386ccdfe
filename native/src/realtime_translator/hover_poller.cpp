#include "realtime_translator/hover_poller.h"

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
  since_ = clock_();
  const std::uint64_t generation = ++generation_;
  timer_ = app_.platform().add_timer(kInterval, [this, generation] { cycle(generation); });
  return true;
}

void HoverPoller::stop() {
  if (!timer_) return;
  ++generation_;
  app_.platform().remove_timer(*timer_);
  timer_.reset();
}

void HoverPoller::cycle(std::uint64_t generation) {
  if (!timer_ || generation != generation_) return;
  hover_step();
  // More than two whole seconds: the first check comes at 3 s, never sooner.
  if (std::chrono::duration_cast<std::chrono::seconds>(clock_() - since_) >= kHealthEvery) {
    emit_audio_transcript_health_check(app_, "main", true);
    since_ = clock_();
  }
}

void HoverPoller::hover_step() {
  auto& platform = app_.platform();
  const auto scale = platform.scale_factor(kSubtitleWindow);
  const auto size = platform.outer_size(kSubtitleWindow);
  const auto pointer = platform.pointer_position(kSubtitleWindow);
  if (!scale || !size || !pointer || !std::isnormal(*scale) || *scale < 0) {
    // The verdict stays as it was. One report per run of failed cycles: one every 50 ms
    // would flood the reports while the window cannot be measured.
    if (!failing_) report(Level::Error, "check_cursor_position error");
    failing_ = true;
    return;
  }
  failing_ = false;
  const double s = *scale;
  const double m = margin_;
  const double x = pointer->x / s;
  const double y = pointer->y / s;
  const bool inside = -m <= x && x <= size->width / s + m && -m <= y && y <= size->height / s + m;
  if (inside == inside_) return;
  // A drag by the window's edge can outrun the window: the pointer stays over it until the
  // button is up, or its controls would hide and end the resize half way.
  if (!inside && platform.pointer_button_held()) return;
  inside_ = inside;
  app_.emit_to(kSubtitleWindow, inside ? kMouseEnter : kMouseLeave, nullptr);
}

}  // namespace zarevo::realtime_translator
