#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/platform/types.h"
#include "shell/screen_capture.h"

namespace shell {

// The monitors of the display and the pixels on them.
class Screens {
public:
  virtual ~Screens() = default;

  // The work area of the primary monitor, in logical pixels.
  virtual std::optional<Size> screen_size() const = 0;
  // The monitors in the system's order, as the screen grabber lists them; empty when they
  // cannot be listed.
  virtual std::vector<Monitor> monitors() const = 0;
  // The monitor of monitors() that holds the larger part of the window; none when the window
  // is missing or lies on no monitor.
  virtual std::optional<Monitor> window_monitor(const std::string& label) const = 0;
  // What reads the screen, made once when the platform starts and kept as long as it lives;
  // none when the windowing system offers none. Safe from any thread.
  virtual ScreenGrabber* screen_grabber() = 0;
};

}  // namespace shell
