/*
 * Resizes a window: logical 800x600 at scale 1.5 is stored as 1200x900.
 */
#include "shell/fake_platform.h"

namespace shell {

bool FakePlatform::set_size(const std::string& label, Size logical) {
  return op("size", label, [&](Window& w) { w.size = {logical.width * w.scale, logical.height * w.scale}; });
}

}  // namespace shell
