#pragma once

// The monitors of the desktop and the pixels on them. One grabber serves the process, chosen
// at start for the windowing system (see the backend's make_screen_grabber); tests use
// FakeScreenGrabber.

#include <cstdint>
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
};

}  // namespace shell
