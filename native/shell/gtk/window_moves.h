#pragma once

#include "backend.h"

namespace shell {

// Reports each new outer position of the window (PlatformEvents::on_moved), once per change.
void watch_moves(NativeWindow* w);

}  // namespace shell
