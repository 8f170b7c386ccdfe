#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/screen_capture.h"

namespace shell {

// A grabber without a display: a test declares the monitors and the picture of the virtual
// screen, and reads back every area asked for. Safe from any thread, like a real one.
class FakeScreenGrabber final : public ScreenGrabber {
public:
  std::variant<std::vector<Monitor>, std::string> monitors() override;
  // Cuts the area out of the picture; refuses an empty area or one not wholly on it.
  std::variant<Image, std::string> grab(const PixelArea& area) override;
  // A watch whose wait is the one set below; none once set_settle(nullopt) was called.
  std::unique_ptr<ScreenSettle> watch(const PixelArea& area) override;

  // What a watch's wait does, on the thread that waits, and answers (true: settled, false:
  // the bound came first). By default it settles at once.
  using SettleWait = std::function<bool(std::chrono::milliseconds quiet, std::chrono::milliseconds bound)>;
  void set_settle(std::optional<SettleWait> wait);
  void set_monitors(std::vector<Monitor> monitors);
  // The pixels of the virtual screen, the picture's top-left pixel at (x, y).
  void set_screen(Image picture, std::int32_t x = 0, std::int32_t y = 0);
  // From now on monitors() or grab() answer this error (none: they work again).
  void fail_monitors(std::optional<std::string> error);
  void fail_grabs(std::optional<std::string> error);
  // Every area grab() was asked for, in order, refused ones included.
  std::vector<PixelArea> grabs() const;
  // Every area watch() was asked for, in order.
  std::vector<PixelArea> watches() const;

private:
  mutable std::mutex mutex_;
  std::vector<Monitor> monitors_;
  Image screen_;
  std::int32_t screen_x_ = 0, screen_y_ = 0;
  std::optional<std::string> monitors_error_, grab_error_;
  std::vector<PixelArea> grabs_, watches_;
  std::optional<SettleWait> settle_ =
      SettleWait([](std::chrono::milliseconds, std::chrono::milliseconds) { return true; });
};

}  // namespace shell
