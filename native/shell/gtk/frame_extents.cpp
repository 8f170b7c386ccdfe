/*
 * Keeps in w->frame how far the window manager's frame reaches beyond the window, and drops that
 * value on the signals after which it may be stale. The handlers only clear it; the next
 * frame_extents() call measures again, so a burst of configure events costs no measuring by
 * itself. They return FALSE so that other handlers of the same event still run.
 */
#include "frame_extents.h"

#include <gtk/gtk.h>

namespace shell {

namespace {

void forget(NativeWindow* w) {
  w->frame.reset();
}

gboolean on_structure(GtkWidget*, GdkEvent*, NativeWindow* w) {
  forget(w);
  return FALSE;
}

gboolean on_property(GtkWidget*, GdkEventProperty* event, NativeWindow* w) {
  static const GdkAtom extents = gdk_atom_intern_static_string("_NET_FRAME_EXTENTS");
  if (event->atom == extents) forget(w);
  return FALSE;
}

void on_realized(GtkWidget*, NativeWindow* w) {
  forget(w);
}

}  // namespace

void watch_frame(NativeWindow* w) {
  gtk_widget_add_events(w->window, GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(w->window, "configure-event", G_CALLBACK(on_structure), w);
  g_signal_connect(w->window, "map-event", G_CALLBACK(on_structure), w);
  g_signal_connect(w->window, "unmap-event", G_CALLBACK(on_structure), w);
  g_signal_connect(w->window, "property-notify-event", G_CALLBACK(on_property), w);
  g_signal_connect(w->window, "realize", G_CALLBACK(on_realized), w);
  g_signal_connect(w->window, "unrealize", G_CALLBACK(on_realized), w);
}

std::optional<FrameExtents> frame_extents(NativeWindow* w) {
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  if (!gdk) return std::nullopt;
  if (!w->frame) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    // A frame at (100, 100) of 810x640 around a window at (105, 135) of 800x600 gives 5, 35, 10,
    // 40: the last two count both sides together.
    w->frame = FrameExtents{x - frame.x, y - frame.y, frame.width - gdk_window_get_width(gdk),
                            frame.height - gdk_window_get_height(gdk)};
  }
  return w->frame;
}

}  // namespace shell
