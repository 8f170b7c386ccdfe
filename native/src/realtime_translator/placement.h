#pragma once

// Putting a panel of the subtitle window in the middle of it.

#include <optional>
#include <string>

#include "shell/platform.h"

namespace zarevo::realtime_translator {

// One window's outer rectangle in physical pixels with its own scale factor.
struct Frame {
  shell::Point position;
  shell::Size size;
  double scale = 1;
};

// The logical top-left that puts `panel`'s centre on `over`'s centre, each rectangle turned
// into logical pixels by its own window's scale; not kept on any screen. None when a scale is
// not a positive normal number.
std::optional<shell::Point> centred_position(const Frame& over, const Frame& panel);

// Reads both windows' frames and moves `panel` there. Answers what went wrong, or none.
std::optional<std::string> centre_over(shell::Windows& windows, const std::string& panel, const std::string& over);

}  // namespace zarevo::realtime_translator
