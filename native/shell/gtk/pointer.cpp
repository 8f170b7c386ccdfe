// Where the pointer is, relative to a window.

#include <gtk/gtk.h>

#include "backend.h"
#include "frame_extents.h"
#include "pointer_crossing.h"
#include "shell/gtk_platform.h"

namespace shell {

namespace {

void set_pointer_over(NativeWindow* w, bool over) {
  if (w->pointer_over == over) return;
  w->pointer_over = over;
  if (w->impl->events) w->impl->events->on_pointer_crossed(w->label, over);
}

gboolean on_crossing(GtkWidget*, GdkEventCrossing* event, NativeWindow* w) {
  // Into or out of a window inside this one (the view's own) the pointer stays over it.
  if (event->detail != GDK_NOTIFY_INFERIOR) set_pointer_over(w, event->type == GDK_ENTER_NOTIFY);
  return FALSE;
}

gboolean on_unmapped(GtkWidget*, GdkEvent*, NativeWindow* w) {
  set_pointer_over(w, false);
  return FALSE;
}

}  // namespace

void watch_pointer_crossing(NativeWindow* w) {
  gtk_widget_add_events(w->window, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(w->window, "enter-notify-event", G_CALLBACK(on_crossing), w);
  g_signal_connect(w->window, "leave-notify-event", G_CALLBACK(on_crossing), w);
  g_signal_connect(w->window, "unmap-event", G_CALLBACK(on_unmapped), w);
}

bool GtkPlatform::pointer_over(const std::string& label) const {
  const NativeWindow* w = impl_->find(label);
  return w && w->pointer_over;
}

std::optional<Point> GtkPlatform::pointer_position(const std::string& label) const {
  NativeWindow* w = impl_->find(label);
  if (!w) return std::nullopt;
  const auto frame = frame_extents(w);
  if (!frame) return std::nullopt;  // never shown: it has no place on the screen yet
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  // Asked relative to the window itself, one round trip: the frame's offset from it is kept,
  // and a move changes neither.
  double x = 0, y = 0;
  gdk_window_get_device_position_double(gdk, pointer, &x, &y, nullptr);
  // From the outer corner, the frame included, as outer_position() counts.
  const double scale = gdk_window_get_scale_factor(gdk);
  return Point{(x + frame->left) * scale, (y + frame->top) * scale};
}

bool GtkPlatform::watch_pointer_move(const std::string& label) {
  if (!impl_->find(label)) return false;
  if (!impl_->pointer_moves) {
    impl_->pointer_moves = std::make_unique<PointerMoves>([impl = impl_.get()](const std::string& moved) {
      if (impl->events) impl->events->on_pointer_moved(moved);
    });
  }
  return impl_->pointer_moves->watch(label);
}

void GtkPlatform::stop_watching_pointer_move(const std::string& label) {
  if (impl_->pointer_moves) impl_->pointer_moves->stop(label);
}

bool GtkPlatform::pointer_button_held() const {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  // The device's own state: it holds while another client, such as the window manager
  // resizing a window, has the pointer grabbed.
  GdkModifierType mask{};
  gdk_device_get_state(pointer, gdk_screen_get_root_window(gdk_screen_get_default()), nullptr, &mask);
  return (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}

}  // namespace shell
