// Telling the application where a window went when it moved.

#include "window_moves.h"

#include <gtk/gtk.h>

namespace shell {

namespace {

constexpr const char* kLastKey = "shell-last-position";

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, NativeWindow* w) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk || !w->impl->events || !gtk_widget_get_mapped(widget)) return FALSE;
  // A configure notice comes with every resize as well; only a new place is a move.
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  auto* last = static_cast<GdkPoint*>(g_object_get_data(G_OBJECT(widget), kLastKey));
  if (!last) {
    last = g_new0(GdkPoint, 1);
    last->x = frame.x + 1;  // differs: the first place after mapping is reported
    g_object_set_data_full(G_OBJECT(widget), kLastKey, last, g_free);
  }
  if (last->x == frame.x && last->y == frame.y) return FALSE;
  last->x = frame.x;
  last->y = frame.y;
  const double scale = gdk_window_get_scale_factor(gdk);
  w->impl->events->on_moved(w->label, Point{frame.x * scale, frame.y * scale});
  return FALSE;
}

}  // namespace

void watch_moves(NativeWindow* w) {
  g_signal_connect(w->window, "configure-event", G_CALLBACK(on_configure), w);
}

}  // namespace shell
