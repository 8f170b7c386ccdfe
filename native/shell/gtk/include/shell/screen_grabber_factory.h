#pragma once

#include <memory>
#include <string>
#include <variant>

#include "shell/screen_capture.h"

namespace shell {

// The grabber for the windowing system the backend runs on, made once at start; or why there
// is none. `display` is the X display's name (empty: the one DISPLAY names).
std::variant<std::unique_ptr<ScreenGrabber>, std::string> make_screen_grabber(const std::string& display = {});

}  // namespace shell
