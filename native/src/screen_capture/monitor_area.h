#pragma once

// Capturing the area dragged on a capture window as a PNG data URL. It waits for the screen
// and the encoder and touches no window, so it belongs on a worker, off the event loop.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "screen_capture/capture_area.h"
#include "shell/screen_capture.h"

namespace zarevo {

// What the caller must treat as fatal: the facility or the encoder failed.
struct CaptureFailure {
  std::string message;
};

// "data:image/png;base64," followed by the PNG of the area dragged on the monitor of that name
// in `monitors` (the shell's list), read through `facility`; the bare prefix when there is
// nothing to capture: no monitor of that name, no screen at its place, no pixel of the area on
// the screen.
std::variant<std::string, CaptureFailure> capture_monitor_area(const std::vector<shell::Monitor>& monitors,
                                                               shell::ScreenGrabber& facility,
                                                               std::string_view monitor_name, const Area& area);

}  // namespace zarevo
