#include "x11_screen_settle.h"

#include <poll.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cstdint>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;

// Xlib rather than XCB because only Xlib's Damage library is at hand. Errors of this
// connection would go to the process's Xlib handler (GDK's ignores displays it did not open);
// nothing asked here can fail on a working server.
class X11ScreenSettle final : public ScreenSettle {
public:
  X11ScreenSettle(Display* display, int damage_event, XRectangle area)
      : display_(display),
        damage_event_(damage_event),
        root_(DefaultRootWindow(display)),
        area_(XCreateRegion()),
        unpainted_(XCreateRegion()) {
    XUnionRectWithRegion(&area, area_, area_);
    // Each drawing's rectangle as it happens, in order with the windows' unmaps, so that what
    // main drew of itself before it went is told apart from what came after.
    damage_ = XDamageCreate(display_, root_, XDamageReportRawRectangles);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    // Both in force before the caller hides the window.
    XSync(display_, False);
  }

  ~X11ScreenSettle() override {
    XDamageDestroy(display_, damage_);
    XDestroyRegion(unpainted_);
    XDestroyRegion(area_);
    XCloseDisplay(display_);
  }

  X11ScreenSettle(const X11ScreenSettle&) = delete;
  X11ScreenSettle& operator=(const X11ScreenSettle&) = delete;

  bool wait(std::chrono::milliseconds quiet, std::chrono::milliseconds bound) override {
    const auto deadline = Clock::now() + bound;
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        take(event);
      }
      const auto now = Clock::now();
      const bool painted = gone_ && XEmptyRegion(unpainted_);
      if (painted && now - last_drawn_ >= quiet) return true;
      if (now >= deadline) return false;
      const auto until = painted ? std::min(deadline, last_drawn_ + quiet) : deadline;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
      // A lost connection shows in XPending, where Xlib's fatal-error handler ends the process
      // as it does for GDK's own connection to the same server.
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::clamp<std::int64_t>(left, 1, 1000)));
    }
  }

private:
  void take(const XEvent& event) {
    // The server's own: a withdrawing client also sends one to the root, before its window
    // manager has taken the frame away.
    if (event.type == UnmapNotify && event.xunmap.event == root_ && !event.xany.send_event) {
      // A top-level window went (main, or its frame under a window manager): from here on,
      // what is drawn in the area is what lay beneath.
      if (!gone_) {
        gone_ = true;
        XUnionRegion(area_, unpainted_, unpainted_);
        last_drawn_ = Clock::now();
      }
      return;
    }
    if (event.type != damage_event_ + XDamageNotify || !gone_) return;
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    XRectangle drawn = damage.area;
    Region part = XCreateRegion();
    XUnionRectWithRegion(&drawn, part, part);
    XIntersectRegion(part, area_, part);
    if (!XEmptyRegion(part)) {
      XSubtractRegion(unpainted_, part, unpainted_);
      last_drawn_ = Clock::now();
    }
    XDestroyRegion(part);
  }

  Display* display_;
  int damage_event_;
  Window root_;
  Damage damage_ = 0;
  Region area_;       // the watched area, clipped to the screen
  Region unpainted_;  // what of it has not been drawn since the window went
  bool gone_ = false;
  Clock::time_point last_drawn_;
};

// Nothing of the area is on the screen: nothing there can show the window's ghost.
class NothingToWatch final : public ScreenSettle {
public:
  bool wait(std::chrono::milliseconds, std::chrono::milliseconds) override { return true; }
};

}  // namespace

std::unique_ptr<ScreenSettle> open_x11_screen_settle(const std::string& name, const PixelArea& area) {
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!display) return nullptr;
  int event_base = 0, error_base = 0, major = 1, minor = 1;
  if (!XDamageQueryExtension(display, &event_base, &error_base) || !XDamageQueryVersion(display, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  const std::int64_t width = DisplayWidth(display, DefaultScreen(display));
  const std::int64_t height = DisplayHeight(display, DefaultScreen(display));
  const std::int64_t left = std::max<std::int64_t>(area.x, 0), top = std::max<std::int64_t>(area.y, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{area.x} + area.width, width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{area.y} + area.height, height);
  if (right <= left || bottom <= top) {
    XCloseDisplay(display);
    return std::make_unique<NothingToWatch>();
  }
  const XRectangle on_screen{static_cast<short>(left), static_cast<short>(top),
                             static_cast<unsigned short>(right - left), static_cast<unsigned short>(bottom - top)};
  return std::make_unique<X11ScreenSettle>(display, event_base, on_screen);
}

}  // namespace shell
