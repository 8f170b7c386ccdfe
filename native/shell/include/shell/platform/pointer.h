#pragma once

#include <optional>
#include <string>

#include "shell/platform/types.h"

namespace shell {

// Where the mouse pointer is.
class Pointer {
public:
  virtual ~Pointer() = default;

  // The pointer relative to the window's outer top-left corner, in physical pixels (negative
  // or beyond its size when it lies outside). None when the window is missing or has no place
  // on the screen yet.
  virtual std::optional<Point> pointer_position(const std::string& label) const = 0;
  // Whether a mouse button is down, wherever the pointer is (a drag may be under way, the
  // window manager's included).
  virtual bool pointer_button_held() const = 0;
  // Whether the window's own crossing notices last put the pointer over it, known without
  // asking the display server; false while it is hidden. A change is reported
  // (PlatformEvents::on_pointer_crossed).
  virtual bool pointer_over(const std::string& label) const = 0;
  // Reports the pointer's next move or button anywhere on the screen, once, as a
  // PlatformEvents::on_pointer_moved of this window: a caller waits for it instead of asking
  // where the pointer is again and again. A warp by a program is no such move. False when
  // the window is missing or the display cannot tell; watching again changes nothing.
  virtual bool watch_pointer_move(const std::string& label) = 0;
  virtual void stop_watching_pointer_move(const std::string& label) = 0;
};

}  // namespace shell
