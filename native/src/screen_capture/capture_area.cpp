/*
 * Turns an area chosen on a named monitor into the pixel rectangle to capture, and names and sizes
 * the capture windows. capture_pixels joins the steps: it finds the monitor by name, pairs it with
 * a screen by origin, scales the area and clips it to that screen. A step without a match or with
 * an empty result yields none. The functions share no state and work only on their arguments.
 */
#include "screen_capture/capture_area.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zarevo {

namespace {

// Converting an out-of-range double to an integer is undefined in C++, so NaN and the limits are
// dealt with before the cast. For example, -3.7 becomes -3 as int32 but 0 as uint32, and 5e9
// becomes 4294967295 as uint32.
template <class T>
T saturated(double value) {
  if (std::isnan(value)) return 0;
  constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
  // A double holds the limits of 32-bit types exactly. The maximum of a 64-bit type would round
  // up, and the comparison below would no longer protect the cast.
  constexpr double high = static_cast<double>(std::numeric_limits<T>::max());
  if (value <= low) return std::numeric_limits<T>::min();
  if (value >= high) return std::numeric_limits<T>::max();
  return static_cast<T>(value);  // truncates toward zero
}

// A 32-bit product taken modulo 2^32, as the pairing of screens and monitors counts it.
std::int32_t wrapped_product(std::int32_t a, std::int32_t b) {
  // Multiplied as unsigned because signed overflow is undefined. 2 times 1500000000 gives
  // 3000000000, which reads as -1294967296.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace

bool is_capture_label(std::string_view label) {
  return label.starts_with(kCaptureLabelPrefix);
}

std::string capture_label(std::size_t monitor_index) {
  return std::string(kCaptureLabelPrefix) + std::to_string(monitor_index);
}

// The caller's own window stays out of the result even when it is a capture window; the others
// keep their order.
std::vector<std::string> capture_labels_to_hide(const std::vector<std::string>& labels, std::string_view caller) {
  std::vector<std::string> hidden;
  for (const auto& label : labels) {
    if (is_capture_label(label) && label != caller) hidden.push_back(label);
  }
  return hidden;
}

// The fraction is dropped: 2560 pixels at scale 1.5 give 1706, not 1707.
CaptureWindowSize capture_window_size(const shell::Monitor& monitor) {
  return {truncate_to_uint32(monitor.width / monitor.scale_factor),
          truncate_to_uint32(monitor.height / monitor.scale_factor)};
}

std::vector<CaptureScreen> capture_screens(const std::vector<shell::Monitor>& monitors) {
  std::vector<CaptureScreen> screens;
  screens.reserve(monitors.size());
  // The scale is fixed at 1, which makes facility_area apply the monitor's scale and leaves
  // capture_screen_pixels with a one-to-one step. Screens keep the order of the monitors.
  for (const auto& m : monitors) screens.push_back({m.x, m.y, m.width, m.height, 1.0f, {m.x, m.y, m.width, m.height}});
  return screens;
}

std::int32_t truncate_to_int32(double value) {
  return saturated<std::int32_t>(value);
}
std::uint32_t truncate_to_uint32(double value) {
  return saturated<std::uint32_t>(value);
}

std::optional<shell::PixelArea> window_pixels(shell::Point position, shell::Size size) {
  // Edges are rounded outward so that partly covered pixels are included: position 10.4 with width
  // 100.2 runs from 10 to 111, a width of 101.
  const double left = std::floor(position.x), top = std::floor(position.y);
  const double right = std::ceil(position.x + size.width), bottom = std::ceil(position.y + size.height);
  // Written so that NaN fails too.
  if (!(right > left && bottom > top)) return std::nullopt;
  const std::int32_t x = truncate_to_int32(left), y = truncate_to_int32(top);
  // Sizes are measured from the converted x and y, so if the left or top edge was clamped, the
  // opposite edge keeps its place.
  return shell::PixelArea{x, y, truncate_to_uint32(right - x), truncate_to_uint32(bottom - y)};
}

std::optional<std::size_t> find_capture_monitor(const std::vector<shell::Monitor>& monitors, std::string_view name) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // A monitor without a name matches nothing, not even an empty name; among equal names the
    // first wins.
    if (monitors[i].name && *monitors[i].name == name) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_capture_screen(const std::vector<CaptureScreen>& screens, std::int32_t mx,
                                               std::int32_t my) {
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const CaptureScreen& s = screens[i];
    // The scale is cut to an integer first: a screen at 1.5 counts as 1.
    const std::int32_t t = truncate_to_int32(static_cast<double>(s.scale_factor));
    // Either form of the origin will do, and each axis is judged by itself. A screen at x 1920
    // with scale 2 matches a monitor at 1920 or at 3840.
    const bool x = s.x == mx || wrapped_product(t, s.x) == mx;
    const bool y = s.y == my || wrapped_product(t, s.y) == my;
    if (x && y) return i;
  }
  return std::nullopt;
}

// The monitor's scale is applied only when the screen's is exactly 1; otherwise
// capture_screen_pixels multiplies by the screen's own, and doing both would scale twice. At
// monitor scale 1.5, x 100 and width 301 become 150 and 451.
Area facility_area(const Area& area, double monitor_scale, float screen_scale) {
  if (screen_scale != 1.0f) return area;
  return {truncate_to_int32(area.x * monitor_scale), truncate_to_int32(area.y * monitor_scale),
          truncate_to_uint32(area.width * monitor_scale), truncate_to_uint32(area.height * monitor_scale)};
}

std::optional<shell::PixelArea> capture_screen_pixels(const CaptureScreen& screen, const Area& area) {
  // Clipping is done in 64 bits, since a 32-bit x plus width could overflow. An area at x -20 with
  // width 100 keeps 0 to 80.
  const std::int64_t left = std::max<std::int64_t>(area.x, 0);
  const std::int64_t top = std::max<std::int64_t>(area.y, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{area.x} + area.width, screen.width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{area.y} + area.height, screen.height);
  if (right <= left || bottom <= top) return std::nullopt;
  const double scale = screen.scale_factor;
  // The negated test also catches NaN, which a plain `scale <= 0` would let through.
  if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
  auto physical = [scale](std::int64_t v, std::uint32_t limit) {
    return std::min<std::int64_t>(static_cast<std::int64_t>(static_cast<double>(v) * scale), limit);
  };
  // Edges are scaled rather than widths, so neighbouring areas meet without gap or overlap. At
  // scale 1.5, edges 1 and 2 become 1 and 3, each capped at the screen's pixel size.
  const std::int64_t x0 = physical(left, screen.pixels.width), x1 = physical(right, screen.pixels.width);
  const std::int64_t y0 = physical(top, screen.pixels.height), y1 = physical(bottom, screen.pixels.height);
  // A scale below 1 can shrink an area to nothing: at 0.5, edges 0 and 1 both become 0.
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  // Up to here the edges count from the screen's corner; adding its origin gives desktop pixels,
  // so 200 on a screen at 1920 becomes 2120.
  return shell::PixelArea{static_cast<std::int32_t>(screen.pixels.x + x0),
                          static_cast<std::int32_t>(screen.pixels.y + y0), static_cast<std::uint32_t>(x1 - x0),
                          static_cast<std::uint32_t>(y1 - y0)};
}

std::optional<shell::PixelArea> capture_pixels(const std::vector<shell::Monitor>& monitors,
                                               const std::vector<CaptureScreen>& screens, std::string_view monitor_name,
                                               const Area& area) {
  const auto monitor = find_capture_monitor(monitors, monitor_name);
  if (!monitor) return std::nullopt;
  const shell::Monitor& m = monitors[*monitor];
  // The monitor's origin is the only link between the two lists; their indexes are not assumed to
  // agree.
  const auto screen = find_capture_screen(screens, m.x, m.y);
  if (!screen) return std::nullopt;
  const CaptureScreen& s = screens[*screen];
  return capture_screen_pixels(s, facility_area(area, m.scale_factor, s.scale_factor));
}

}  // namespace zarevo
