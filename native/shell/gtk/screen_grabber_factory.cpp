#include "shell/screen_grabber_factory.h"

#include "x11_screen_grabber.h"

namespace shell {

std::variant<std::unique_ptr<ScreenGrabber>, std::string> make_screen_grabber(const std::string& display) {
  // GTK runs on its X11 backend, under Wayland through XWayland, so the X server is where the
  // pixels are. A session without X would get a desktop-portal grabber here.
  auto x11 = X11ScreenGrabber::open({display, true});
  if (auto* error = std::get_if<std::string>(&x11)) return "screen capture: " + *error;
  return std::unique_ptr<ScreenGrabber>(std::move(std::get<std::unique_ptr<X11ScreenGrabber>>(x11)));
}

}  // namespace shell
