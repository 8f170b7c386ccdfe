// Where the pointer is, relative to a window.

#include <gtk/gtk.h>

#include "backend.h"
#include "shell/gtk_platform.h"

namespace shell {

std::optional<Point> GtkPlatform::pointer_position(const std::string& label) const {
  NativeWindow* w = impl_->find(label);
  if (!w) return std::nullopt;
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  if (!gdk) return std::nullopt;  // never shown: it has no place on the screen yet
  GdkDisplay* display = gdk_window_get_display(gdk);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  GdkScreen* screen = nullptr;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, &screen, &x, &y);
  if (screen != gdk_window_get_screen(gdk)) return std::nullopt;
  // From the outer corner, the frame included, as outer_position() counts.
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  const double scale = gdk_window_get_scale_factor(gdk);
  return Point{(x - frame.x) * scale, (y - frame.y) * scale};
}

}  // namespace shell
