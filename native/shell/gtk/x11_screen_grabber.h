#pragma once

// Monitors and pixels of an X screen, on an XCB connection of the grabber's own: XCB answers
// each request's error to that request, where Xlib would hand it to the process-wide error
// handler (GDK's, which aborts). Knows nothing of GTK.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "shell/screen_capture.h"

namespace shell {

class X11ScreenGrabber final : public ScreenGrabber {
public:
  struct Options {
    std::string display;        // empty: the one DISPLAY names
    bool shared_memory = true;  // false: always the core GetImage request, never MIT-SHM
  };

  // Connects and reads the screen's pixel format; GDK_SCALE is read now, as GDK reads it once.
  static std::variant<std::unique_ptr<X11ScreenGrabber>, std::string> open(const Options& options);
  ~X11ScreenGrabber() override;
  X11ScreenGrabber(const X11ScreenGrabber&) = delete;
  X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

  // As GDK lists them on X11: RandR monitors (else the outputs with a CRTC, else the whole
  // screen), named by their first output; the scale is GDK's window scale (GDK_SCALE, else the
  // settings manager's Gdk/WindowScalingFactor, else 1), the same for every monitor.
  std::variant<std::vector<Monitor>, std::string> monitors() override;
  std::variant<Image, std::string> grab(const PixelArea& area) override;
  // Through the Damage extension, on a connection of the watch's own (x11_screen_settle.h).
  std::unique_ptr<ScreenSettle> watch(const PixelArea& area) override;

  // The screen's own pixels of the area, unconverted, rows `stride` bytes apart, handed to
  // `use` while they are valid; answers why not, or an empty text. What grab() costs beyond
  // this is the conversion.
  using PixelUse = std::function<void(const std::uint8_t* pixels, std::size_t stride)>;
  std::string read_pixels(const PixelArea& area, const PixelUse& use);
  // Whether the last read went through shared memory.
  bool last_read_shared() const;

  struct State;

private:
  explicit X11ScreenGrabber(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace shell
