/*
 * Serves a picture taken earlier through the grabber interface, so that capture_monitor_area crops
 * it just as it would read the live screen.
 */
#include "screen_capture/still_screen.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace zarevo {

StillScreen::StillScreen(shell::Monitor monitor, std::shared_ptr<const shell::Image> picture)
    : monitor_(std::move(monitor)), picture_(std::move(picture)) {}

std::variant<std::vector<shell::Monitor>, std::string> StillScreen::monitors() {
  return std::vector<shell::Monitor>{monitor_};
}

std::variant<shell::Image, std::string> StillScreen::grab(const shell::PixelArea& area) {
  if (!picture_) return std::string("no picture of the monitor was taken");
  // Sized from the picture rather than the monitor's record, so the bounds check follows the
  // pixels actually held.
  const shell::PixelArea held{monitor_.x, monitor_.y, static_cast<std::uint32_t>(picture_->width),
                              static_cast<std::uint32_t>(picture_->height)};
  if (!area.within(held)) return std::string("the area is not on the monitor's picture");
  shell::Image image{static_cast<int>(area.width), static_cast<int>(area.height), {}};
  const std::size_t row = std::size_t{area.width} * 4;
  image.rgba.resize(row * area.height);
  const std::size_t stride = static_cast<std::size_t>(picture_->width) * 4;
  // Areas are in virtual-screen pixels, so the monitor's origin is subtracted. With a monitor at
  // (1920, 0) and a picture 1920 wide, an area at (1930, 5) gives left 40 and stride 7680, and its
  // first row starts at byte 38440.
  const std::size_t left = static_cast<std::size_t>(area.x - monitor_.x) * 4;
  for (std::uint32_t y = 0; y < area.height; ++y) {
    const std::size_t from =
        static_cast<std::size_t>(area.y - monitor_.y + static_cast<std::int64_t>(y)) * stride + left;
    std::copy_n(picture_->rgba.begin() + static_cast<std::ptrdiff_t>(from), row,
                image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
  }
  return image;
}

// A still picture has no redraws to wait for, so there is no watch to hand out.
std::unique_ptr<shell::ScreenSettle> StillScreen::watch(const shell::PixelArea&) {
  return nullptr;
}

}  // namespace zarevo
