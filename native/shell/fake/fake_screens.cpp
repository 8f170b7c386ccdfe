// The fake's monitors and overlays: the monitors come from its screen grabber, which a test
// fills; covering, backdrops and grabs are kept on the window and recorded.

#include <cmath>
#include <cstdint>
#include <variant>

#include "shell/fake_platform.h"

namespace shell {

namespace {

// Drops the fraction toward zero, so 1706.67 is logged as "1706" and not with the six decimals
// std::to_string gives a double.
std::string number(double value) {
  return std::to_string(static_cast<std::int64_t>(std::trunc(value)));
}

}  // namespace

// A grabber error and a removed grabber both look like a display without monitors.
std::vector<Monitor> FakePlatform::monitors() const {
  if (!has_grabber_) return {};
  auto listed = grabber_.monitors();
  if (auto* monitors = std::get_if<std::vector<Monitor>>(&listed)) return *monitors;
  return {};
}

std::optional<Monitor> FakePlatform::window_monitor(const std::string& label) const {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  const Point at = it->second.position;
  for (const auto& m : monitors()) {
    const double left = m.x, top = m.y;
    // The right and bottom edges are exclusive: with two 1920 wide monitors side by side from 0, a
    // window at x 1920 is on the second only.
    if (at.x >= left && at.y >= top && at.x < left + m.width && at.y < top + m.height) return m;
  }
  return std::nullopt;
}

ScreenGrabber* FakePlatform::screen_grabber() {
  return has_grabber_ ? &grabber_ : nullptr;
}

bool FakePlatform::cover_monitor(const std::string& label, const Monitor& monitor, Size logical) {
  const std::string what = "cover " + label;
  // Refusal is tested before the window is looked up, so a refused cover is logged even for an
  // unknown label, unlike in op().
  if (refused_ops_.contains(what)) {
    record("refused " + what);
    return false;
  }
  const auto it = windows_.find(label);
  if (it == windows_.end()) return false;
  record(what + " " + monitor.name.value_or("(unnamed)") + " " + std::to_string(monitor.x) + "," +
         std::to_string(monitor.y) + " " + number(logical.width) + "x" + number(logical.height));
  Window& w = it->second;
  w.covers = monitor;
  w.cover_size = logical;
  // Position and size become physical pixels while cover_size stays logical: a 1920x1080 monitor
  // at scale 1.5, covered with a logical 1280x720, stores both sizes and logs the logical one.
  w.position = {static_cast<double>(monitor.x), static_cast<double>(monitor.y)};
  w.size = {static_cast<double>(monitor.width), static_cast<double>(monitor.height)};
  w.scale = monitor.scale_factor;
  w.fullscreen = true;
  return true;
}

// This bypasses op(), so refuse() does not affect it.
bool FakePlatform::set_backdrop(const std::string& label, const Image& picture) {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return false;
  record("backdrop " + label + " " + std::to_string(picture.width) + "x" + std::to_string(picture.height));
  it->second.backdrop = picture;
  return true;
}

bool FakePlatform::set_input_grab(const std::string& label, bool grab) {
  return op(grab ? "input_grab" : "input_release", label, [&](Window& w) { w.input_grab = grab; });
}

}  // namespace shell
