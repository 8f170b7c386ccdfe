#pragma once

// The pointer's moves anywhere on the screen, from the X server's raw input events (XInput 2.1),
// on a connection of our own so that GDK's own input selections stay untouched. Nothing is
// selected while no window watches, so an idle program gets no event for a mouse moved
// elsewhere; a watch ends at the first move, so a moving mouse costs one event per watch.

#include <functional>
#include <set>
#include <string>

using Display = struct _XDisplay;

namespace shell {

class PointerMoves {
public:
  // `moved(label)` for each window that watched, on the event loop.
  explicit PointerMoves(std::function<void(const std::string&)> moved);
  ~PointerMoves();
  PointerMoves(const PointerMoves&) = delete;
  PointerMoves& operator=(const PointerMoves&) = delete;

  // False when the display offers no raw events (XInput below 2.1) or cannot be reached.
  bool watch(const std::string& label);
  void stop(const std::string& label);

private:
  bool open();
  void select(bool on);
  void read_events();

  std::function<void(const std::string&)> moved_;
  Display* display_ = nullptr;
  int opcode_ = 0;
  unsigned source_ = 0;
  bool failed_ = false;  // opened once and found wanting: not tried again
  std::set<std::string> watchers_;
};

}  // namespace shell
