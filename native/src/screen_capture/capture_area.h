#pragma once

// The arithmetic of a screen capture: which windows are capture windows and how each covers
// its monitor, and which pixels the area dragged on one of them comes to. Pure: no platform
// is touched here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window_roles.h"
#include "commands/records.h"
#include "shell/screen_capture.h"

namespace zarevo {

// Whether the label marks a capture window: it begins with "capture-", letter case counting.
bool is_capture_label(std::string_view label);
// The capture window of the monitor at that index in the monitor list: "capture-0", ...
std::string capture_label(std::size_t monitor_index);
// The capture windows that a selection in `caller` hides: every other one, in the order given.
std::vector<std::string> capture_labels_to_hide(const std::vector<std::string>& labels, std::string_view caller);

// A capture window's logical size: the monitor's physical size over its scale, whole pixels.
struct CaptureWindowSize {
  std::uint32_t width = 0, height = 0;
  bool operator==(const CaptureWindowSize&) const = default;
};
CaptureWindowSize capture_window_size(const shell::Monitor& monitor);

// A screen of the capture facility in the coordinates it reports; `scale_factor` is its
// physical width over the reported one. `pixels` is where it lies on the virtual screen in
// physical pixels, what the grabber reads.
struct CaptureScreen {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  float scale_factor = 1.0f;
  shell::PixelArea pixels;
};

// The facility's screens over X11, which reports physical pixels: one per monitor, scale 1.
std::vector<CaptureScreen> capture_screens(const std::vector<shell::Monitor>& monitors);

// Truncated toward zero and saturated to the type's range; NaN gives 0.
std::int32_t truncate_to_int32(double value);
std::uint32_t truncate_to_uint32(double value);

// A window's outer rectangle (physical pixels, as the platform reports it) as whole pixels that
// hold all of it; none when it holds no pixel or is not a number.
std::optional<shell::PixelArea> window_pixels(shell::Point position, shell::Size size);

// The first monitor whose name is present and equal to `name`, byte for byte.
std::optional<std::size_t> find_capture_monitor(const std::vector<shell::Monitor>& monitors, std::string_view name);
// The first screen at the monitor's position (mx, my), directly or once its coordinates are
// multiplied by its scale truncated to an integer (products wrap as 32-bit integers).
std::optional<std::size_t> find_capture_screen(const std::vector<CaptureScreen>& screens, std::int32_t mx,
                                               std::int32_t my);

// An Area (commands/records.h) is the rectangle dragged on a capture window's page, in CSS
// pixels from its top-left corner, which is its monitor's. What the facility is asked for: the
// area times the monitor's scale when the screen's scale
// is exactly 1 (it reports physical pixels), else the area as dragged.
Area facility_area(const Area& area, double monitor_scale, float screen_scale);
// The facility's part: the area clamped to the screen, times the screen's own scale, on the
// virtual screen; none when no pixel of it is on the screen.
std::optional<shell::PixelArea> capture_screen_pixels(const CaptureScreen& screen, const Area& area);

// All of it: the pixels to read for the area dragged on the monitor of that name; none when no
// monitor has the name, no screen lies at its position, or nothing of the area is on it.
std::optional<shell::PixelArea> capture_pixels(const std::vector<shell::Monitor>& monitors,
                                               const std::vector<CaptureScreen>& screens, std::string_view monitor_name,
                                               const Area& area);

}  // namespace zarevo
