/*
 * Turns a dragged area into a PNG data URL through a chain of steps: name look-up, screen listing,
 * pixel arithmetic, grab, encoding. Each step can end the chain early, with the bare prefix when
 * nothing is there to capture or a CaptureFailure when the facility or encoder fails.
 */
#include "screen_capture/monitor_area.h"

#include "shell/png.h"

namespace zarevo {

std::variant<std::string, CaptureFailure> capture_monitor_area(const std::vector<shell::Monitor>& monitors,
                                                               shell::ScreenGrabber& facility,
                                                               std::string_view monitor_name, const Area& area) {
  const std::string nothing(shell::kPngDataUrlPrefix);
  // The facility is not asked for its screens when no monitor has the name.
  if (!find_capture_monitor(monitors, monitor_name)) return nothing;
  auto listed = facility.monitors();
  if (auto* error = std::get_if<std::string>(&listed)) return CaptureFailure{"the screens cannot be listed: " + *error};
  // The two lists are matched by position, not name. These screens have scale 1, so the area is
  // multiplied by the monitor's scale: at scale 2, a drag 100 wide reads 200 pixels.
  const auto pixels =
      capture_pixels(monitors, capture_screens(std::get<std::vector<shell::Monitor>>(listed)), monitor_name, area);
  if (!pixels) return nothing;
  auto grabbed = facility.grab(*pixels);
  if (auto* error = std::get_if<std::string>(&grabbed)) return CaptureFailure{"the screen cannot be read: " + *error};
  const auto png = shell::encode_png(std::get<shell::Image>(grabbed));
  if (std::holds_alternative<std::string>(png)) return CaptureFailure{"Couldn't write image to bytes."};
  return shell::png_data_url(std::get<shell::Bytes>(png));
}

}  // namespace zarevo
