// The fake's window frames and places: decorations, the pointer, a window the user drags.

#include "shell/fake_platform.h"

#include <utility>

namespace shell {

bool FakePlatform::set_decorations(const std::string& label, bool decorations) {
  return op(decorations ? "decorations" : "no_decorations", label, [&](Window& w) { w.decorations = decorations; });
}

// The result is relative to the window's corner: a pointer at (500, 300) over a window at (120,
// 80) gives (380, 220), and it goes negative left of or above the window. A refusal here leaves no
// log line, unlike one in op().
std::optional<Point> FakePlatform::pointer_position(const std::string& label) const {
  const auto it = windows_.find(label);
  if (it == windows_.end() || refused_ops_.contains("pointer " + label)) return std::nullopt;
  return Point{pointer_.x - it->second.position.x, pointer_.y - it->second.position.y};
}

// The results of insert and erase tell whether the state changed, so repeating the same value
// raises no second event.
void FakePlatform::set_pointer_over(const std::string& label, bool over) {
  const bool changed = over ? pointer_over_.insert(label).second : pointer_over_.erase(label) > 0;
  if (changed && events_) events_->on_pointer_crossed(label, over);
  drain();
}

bool FakePlatform::watch_pointer_move(const std::string& label) {
  return op("watch_pointer", label, [&](Window&) { pointer_watchers_.insert(label); });
}

void FakePlatform::move_pointer(Point screen) {
  pointer_ = screen;
  // The set is emptied before the handlers run, so a handler that watches again waits for the next
  // move and does not disturb this loop.
  const auto watchers = std::exchange(pointer_watchers_, {});
  for (const auto& label : watchers) {
    if (events_) events_->on_pointer_moved(label);
  }
  drain();
}

bool FakePlatform::move_window(const std::string& label, Point outer) {
  Window* w = window(label);
  if (!w) return false;
  w->position = outer;
  if (events_) events_->on_moved(label, outer);
  drain();
  return true;
}

}  // namespace shell
