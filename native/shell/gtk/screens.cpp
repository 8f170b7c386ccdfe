// The monitors, as the screen grabber lists them, and which of them holds a window.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <variant>

#include "backend.h"
#include "shell/gtk_platform.h"
#include "shell/screen_grabber_factory.h"

namespace shell {

namespace {

// The window's outer rectangle in physical pixels of the virtual screen.
PixelArea outer_area(NativeWindow* w) {
  // GDK works in logical pixels, so everything is multiplied by this factor: at scale 2 a frame at
  // (100, 50) of 800 x 600 becomes (200, 100) and 1600 x 1200.
  const int scale = gtk_widget_get_scale_factor(w->window);
  GdkRectangle frame{};
  // Only a mapped window has a real frame to measure; before that, the position and size GTK holds
  // for it have to do.
  if (GdkWindow* gdk = gtk_widget_get_window(w->window); gdk && gtk_widget_get_mapped(w->window)) {
    gdk_window_get_frame_extents(gdk, &frame);
  } else {
    gtk_window_get_position(GTK_WINDOW(w->window), &frame.x, &frame.y);
    gtk_window_get_size(GTK_WINDOW(w->window), &frame.width, &frame.height);
  }
  // Clamped at 0 before the cast, as a negative size would turn into a huge unsigned one.
  return {frame.x * scale, frame.y * scale, static_cast<std::uint32_t>(std::max(frame.width, 0) * scale),
          static_cast<std::uint32_t>(std::max(frame.height, 0) * scale)};
}

// Shared area in square pixels, 0 when the two are apart or only touch. Sums are made in 64 bits,
// so a negative x plus an unsigned width does not wrap.
std::int64_t overlap(const PixelArea& a, const Monitor& m) {
  const std::int64_t left = std::max<std::int64_t>(a.x, m.x);
  const std::int64_t top = std::max<std::int64_t>(a.y, m.y);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{m.x} + m.width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{m.y} + m.height);
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

}  // namespace

// A failure is reported but not fatal: `grabber` is left unset, which `monitors` answers with an
// empty list.
void GtkBackend::open_screen_grabber() {
  GdkDisplay* display = gdk_display_get_default();
  auto made = make_screen_grabber(display ? gdk_display_get_name(display) : "");
  if (auto* error = std::get_if<std::string>(&made)) {
    std::fprintf(stderr, "shell: %s; no monitor list and no screen capture\n", error->c_str());
    return;
  }
  grabber = std::move(std::get<std::unique_ptr<ScreenGrabber>>(made));
}

std::vector<Monitor> GtkPlatform::monitors() const {
  if (!impl_->grabber) return {};
  auto listed = impl_->grabber->monitors();
  if (auto* error = std::get_if<std::string>(&listed)) {
    std::fprintf(stderr, "shell: the monitors cannot be listed: %s\n", error->c_str());
    return {};
  }
  return std::get<std::vector<Monitor>>(std::move(listed));
}

// Picks the monitor that shows most of the window. A window at x 1800, 400 wide and 300 high,
// shares 120 x 300 = 36000 with a monitor ending at 1920 and 280 x 300 = 84000 with its right
// neighbour, which wins. None for an unknown label.
std::optional<Monitor> GtkPlatform::window_monitor(const std::string& label) const {
  NativeWindow* w = impl_->find(label);
  if (!w) return std::nullopt;
  const PixelArea area = outer_area(w);
  std::optional<Monitor> best;
  std::int64_t best_overlap = 0;
  for (auto& m : monitors()) {
    const std::int64_t shared = overlap(area, m);
    // Strictly greater, so the first listed wins a tie and a window off every monitor gets none.
    if (shared > best_overlap) {
      best_overlap = shared;
      best = std::move(m);
    }
  }
  return best;
}

// The backend keeps ownership; null when no grabber could be opened.
ScreenGrabber* GtkPlatform::screen_grabber() {
  return impl_->grabber.get();
}

}  // namespace shell
