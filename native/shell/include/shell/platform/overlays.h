#pragma once

#include <string>

#include "shell/platform/types.h"
#include "shell/screen_capture.h"

namespace shell {

// Windows that lie over a whole monitor, above everything else, such as the overlays on which
// the user picks an area of the screen.
class Overlays {
public:
  virtual ~Overlays() = default;

  // Puts the window's top-left corner on the monitor's, gives it `logical` size (logical
  // pixels) and makes it full screen on that monitor; a window without frame then covers the
  // monitor exactly, with or without a window manager.
  virtual bool cover_monitor(const std::string& label, const Monitor& monitor, Size logical) = 0;
  // Draws `picture` (physical pixels) over the whole window beneath its web view; a page with
  // a transparent background then shows it wherever it paints nothing.
  virtual bool set_backdrop(const std::string& label, const Image& picture) = 0;
  // While the window is shown, the pointer and the keyboard stay with the application's
  // windows, so keys and clicks reach them whatever has the focus. With several such windows
  // shown, one of them holds the grab; hiding it passes the grab on.
  virtual bool set_input_grab(const std::string& label, bool grab) = 0;
};

}  // namespace shell
