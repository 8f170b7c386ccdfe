#pragma once

// The monitors of the desktop and the pixels on them. One grabber serves the process, chosen
// at start for the windowing system (see the backend's make_screen_grabber); tests use
// FakeScreenGrabber.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/platform/types.h"

namespace shell {

// One monitor as the windowing system lists it.
struct Monitor {
  std::optional<std::string> name;      // its connector ("DP-1") or model; none when the system gives neither
  std::int32_t x = 0, y = 0;            // top-left corner, physical pixels of the virtual screen
  std::uint32_t width = 0, height = 0;  // physical pixels
  double scale_factor = 1.0;            // physical pixels per logical pixel of the windows on it

  bool operator==(const Monitor&) const = default;
};

// A rectangle in physical pixels of the virtual screen.
struct PixelArea {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;

  bool operator==(const PixelArea&) const = default;

  // Whether the area holds a pixel and lies wholly inside `outer`.
  bool within(const PixelArea& outer) const {
    const std::int64_t right = std::int64_t{x} + width, bottom = std::int64_t{y} + height;
    return width > 0 && height > 0 && x >= outer.x && y >= outer.y && right <= std::int64_t{outer.x} + outer.width &&
           bottom <= std::int64_t{outer.y} + outer.height;
  }
};

// Watches an area of the screen while the window over it goes and the windows beneath redraw,
// so that it is read once they have drawn rather than after a fixed pause. Made before the
// window is hidden, so that nothing of the redraw is missed; used by one thread at a time.
class ScreenSettle {
public:
  virtual ~ScreenSettle() = default;
  // Waits for the window over the area to go (what was drawn before that is its own), then
  // until every pixel of the area has been drawn since and nothing has been drawn there for
  // `quiet`; gives up `bound` after the wait began. True when the area settled, false when the
  // bound came first (a program still drawing, or a desktop whose drawing cannot be seen).
  virtual bool wait(std::chrono::milliseconds quiet, std::chrono::milliseconds bound) = 0;
};

// Reads the monitor list and the pixels of the screen. An instance holds a connection of its
// own to the windowing system, never the event loop's, so it may be used from any thread;
// calls are serialised.
class ScreenGrabber {
public:
  virtual ~ScreenGrabber() = default;
  // The monitors in the system's order, or why they cannot be listed.
  virtual std::variant<std::vector<Monitor>, std::string> monitors() = 0;
  // The pixels of the area as opaque straight RGBA, or why they cannot be had: an empty area,
  // one that is not wholly on the screen, a lost connection.
  virtual std::variant<Image, std::string> grab(const PixelArea& area) = 0;
  // Starts watching the area (physical pixels of the virtual screen) for redraws; none when
  // the grabber cannot watch the screen, and the caller must wait out its bound instead.
  virtual std::unique_ptr<ScreenSettle> watch(const PixelArea& area) = 0;
};

}  // namespace shell
