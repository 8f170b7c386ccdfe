/*
 * Serves monitors and screen pixels from values a test sets, and remembers which areas were
 * grabbed or watched. The grabber's methods here each take the mutex, so a test may change the
 * values while another thread grabs. Injected errors take precedence over the stored monitors and
 * picture.
 */
#include "shell/fake_screen_grabber.h"

#include <algorithm>
#include <utility>

namespace shell {

std::variant<std::vector<Monitor>, std::string> FakeScreenGrabber::monitors() {
  const std::lock_guard lock(mutex_);
  if (monitors_error_) return *monitors_error_;
  return monitors_;
}

std::variant<Image, std::string> FakeScreenGrabber::grab(const PixelArea& area) {
  const std::lock_guard lock(mutex_);
  // Noted before any check, so grabs() also lists attempts that fail.
  grabs_.push_back(area);
  if (grab_error_) return *grab_error_;
  const PixelArea screen{screen_x_, screen_y_, static_cast<std::uint32_t>(screen_.width),
                         static_cast<std::uint32_t>(screen_.height)};
  // The row copy below relies on this check to stay inside the picture.
  if (!area.within(screen)) return std::string("the area is not on the screen");
  Image image{static_cast<int>(area.width), static_cast<int>(area.height), {}};
  image.rgba.resize(std::size_t{area.width} * area.height * 4);
  const std::size_t row = std::size_t{area.width} * 4;
  for (std::uint32_t y = 0; y < area.height; ++y) {
    // Byte offset of the row's first pixel, at four bytes a pixel. With a screen 1920 wide at x
    // -100, y 0, an area at x -90, y 5 has its row 2 at (7 * 1920 + 10) * 4 = 53800.
    const std::size_t from =
        (static_cast<std::size_t>(area.y - screen_y_ + y) * static_cast<std::size_t>(screen_.width) +
         static_cast<std::size_t>(area.x - screen_x_)) *
        4;
    std::copy_n(screen_.rgba.begin() + static_cast<std::ptrdiff_t>(from), row,
                image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
  }
  return image;
}

namespace {

class FakeScreenSettle final : public ScreenSettle {
public:
  explicit FakeScreenSettle(FakeScreenGrabber::SettleWait wait) : wait_(std::move(wait)) {}
  // Runs on its own copy of the function, without the grabber's mutex, so a long wait does not
  // block the grabber.
  bool wait(std::chrono::milliseconds quiet, std::chrono::milliseconds bound) override { return wait_(quiet, bound); }

private:
  FakeScreenGrabber::SettleWait wait_;
};

}  // namespace

std::unique_ptr<ScreenSettle> FakeScreenGrabber::watch(const PixelArea& area) {
  const std::lock_guard lock(mutex_);
  watches_.push_back(area);
  // The area is noted even when there is no watcher to return.
  if (!settle_) return nullptr;
  return std::make_unique<FakeScreenSettle>(*settle_);
}

void FakeScreenGrabber::set_settle(std::optional<SettleWait> wait) {
  const std::lock_guard lock(mutex_);
  settle_ = std::move(wait);
}

std::vector<PixelArea> FakeScreenGrabber::watches() const {
  const std::lock_guard lock(mutex_);
  return watches_;
}

void FakeScreenGrabber::set_monitors(std::vector<Monitor> monitors) {
  const std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void FakeScreenGrabber::set_screen(Image picture, std::int32_t x, std::int32_t y) {
  const std::lock_guard lock(mutex_);
  screen_ = std::move(picture);
  screen_x_ = x;
  screen_y_ = y;
}

void FakeScreenGrabber::fail_monitors(std::optional<std::string> error) {
  const std::lock_guard lock(mutex_);
  monitors_error_ = std::move(error);
}

void FakeScreenGrabber::fail_grabs(std::optional<std::string> error) {
  const std::lock_guard lock(mutex_);
  grab_error_ = std::move(error);
}

std::vector<PixelArea> FakeScreenGrabber::grabs() const {
  const std::lock_guard lock(mutex_);
  return grabs_;
}

}  // namespace shell
