#pragma once

// The screen of one monitor as it was when its overlay came up, served as a screen grabber:
// the capture of an area reads this still picture, so the overlay on top is never in it and
// the user gets what they selected on.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "shell/screen_capture.h"

namespace zarevo {

class StillScreen final : public shell::ScreenGrabber {
public:
  // `picture` holds the monitor's pixels, its top-left pixel at the monitor's corner.
  StillScreen(shell::Monitor monitor, std::shared_ptr<const shell::Image> picture);

  // The one monitor.
  std::variant<std::vector<shell::Monitor>, std::string> monitors() override;
  // Cut out of the picture; an empty area, or one not wholly on the monitor, is refused.
  std::variant<shell::Image, std::string> grab(const shell::PixelArea& area) override;
  // None: a still picture never redraws.
  std::unique_ptr<shell::ScreenSettle> watch(const shell::PixelArea& area) override;

private:
  shell::Monitor monitor_;
  std::shared_ptr<const shell::Image> picture_;
};

}  // namespace zarevo
