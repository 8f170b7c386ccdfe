/*
 * Computes where a panel must sit to share its centre with another window, then moves it there
 * through the window interface. The arithmetic is separate from the window calls, and failures
 * come back as text for the caller to report.
 */
#include "realtime_translator/placement.h"

#include <cmath>

namespace zarevo::realtime_translator {

namespace {

// isnormal turns away NaN, infinity, zero and subnormals; the sign test turns away the negatives
// that remain.
bool usable_scale(double scale) {
  return std::isnormal(scale) && scale > 0;
}

}  // namespace

std::optional<shell::Point> centred_position(const Frame& over, const Frame& panel) {
  if (!usable_scale(over.scale) || !usable_scale(panel.scale)) return std::nullopt;
  // With over at x 200, width 1000, scale 2 and a panel 300 wide at scale 1: 100 + 250 - 150 =
  // 200.
  const double x =
      over.position.x / over.scale + (over.size.width / over.scale) * 0.5 - (panel.size.width / panel.scale) * 0.5;
  const double y =
      over.position.y / over.scale + (over.size.height / over.scale) * 0.5 - (panel.size.height / panel.scale) * 0.5;
  return shell::Point{x, y};
}

std::optional<std::string> centre_over(shell::Windows& windows, const std::string& panel, const std::string& over) {
  const auto position = windows.outer_position(over);
  const auto over_scale = windows.scale_factor(over);
  const auto panel_size = windows.outer_size(panel);
  const auto panel_scale = windows.scale_factor(panel);
  const auto over_size = windows.outer_size(over);
  // When both windows fail to measure, the one named is `over`, because it is checked first.
  if (!position || !over_scale || !over_size) return "cannot measure " + over;
  if (!panel_size || !panel_scale) return "cannot measure " + panel;
  // The panel's own position stays empty, as the calculation reads only its size and scale.
  const auto target = centred_position({*position, *over_size, *over_scale}, {{}, *panel_size, *panel_scale});
  if (!target) return "a scale factor of " + over + " or " + panel + " is not positive";
  if (!windows.set_position(panel, *target)) return "cannot move " + panel;
  return std::nullopt;
}

}  // namespace zarevo::realtime_translator
