#pragma once

// The window manager's frame around a window, as offsets from the window itself. Reading the
// frame costs X round trips (the window tree up to the root, its geometry); it changes only
// when the window is configured, mapped or unmapped, or its frame extents property changes,
// so it is read once and kept until one of those.

#include <optional>

#include "backend.h"

namespace shell {

// Connect before anything else listens to configure notices, so that those see the new frame.
void watch_frame(NativeWindow* w);

// None while the window has no X window.
std::optional<FrameExtents> frame_extents(NativeWindow* w);

}  // namespace shell
