#pragma once

#include <optional>

#include "shell/platform/types.h"

namespace shell {

// The monitors of the display.
class Screens {
public:
  virtual ~Screens() = default;

  // The work area of the primary monitor, in logical pixels.
  virtual std::optional<Size> screen_size() const = 0;
};

}  // namespace shell
