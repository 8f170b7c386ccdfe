#pragma once

// When the windows beneath a window that goes have redrawn, seen through the X Damage
// extension on the root window. Knows nothing of GTK.

#include <memory>
#include <string>

#include "shell/screen_capture.h"

namespace shell {

// Watches `area` of the display's screen (empty `display`: the one DISPLAY names) on an Xlib
// connection of its own, opened here and closed with the watch; none when the display cannot
// be opened or lacks the Damage extension.
std::unique_ptr<ScreenSettle> open_x11_screen_settle(const std::string& display, const PixelArea& area);

}  // namespace shell
