/*
 * Lets the user resize a window by invisible strips laid over its content, and turns a window's
 * configuration into GTK size hints. `add_resize_edges` builds an overlay with one strip per entry
 * of `kEdges` and stores it on the window; a press on a strip hands the drag to the window
 * manager. `hold_size` sets the limits and then shows or hides the strips through the stored
 * overlay. On a window without such an overlay it only sets the limits.
 */
#include "resizing.h"

#include <array>

namespace shell {

namespace {

// Used on two kinds of object: on the window it holds the overlay, on a strip its `EdgeSpec`. The
// second is how `show_edges` tells strips from the content, which must stay visible.
constexpr const char* kEdgesKey = "shell-resize-edges";
constexpr int kEdge = 5;     // px along a side
// Larger than `kEdge`, so a corner covers the ends of both sides: a press 3 px from the left and 8
// px from the top lies in the west strip too, but the corner above it takes it and the drag is
// diagonal.
constexpr int kCorner = 12;  // px each way at a corner

struct EdgeSpec {
  GdkWindowEdge edge;
  GtkAlign halign, valign;
  int width, height;  // -1: along the whole side
  const char* cursor;
};

// Sides first, so that the corners lie above them.
constexpr std::array<EdgeSpec, 8> kEdges = {{
    {GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, -1, kEdge, "n-resize"},
    {GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, -1, kEdge, "s-resize"},
    {GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, kEdge, -1, "w-resize"},
    {GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, kEdge, -1, "e-resize"},
    {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, kCorner, kCorner, "nw-resize"},
    {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, kCorner, kCorner, "ne-resize"},
    {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, kCorner, kCorner, "sw-resize"},
    {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, kCorner, kCorner, "se-resize"},
}};

gboolean on_edge_press(GtkWidget* strip, GdkEventButton* event, gpointer data) {
  // GTK also sends double and triple presses here; those and the other buttons are passed on.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  const auto* spec = static_cast<const EdgeSpec*>(data);
  // Takes root coordinates and the time of the press, as the window manager carries on the drag
  // from there.
  gtk_window_begin_resize_drag(GTK_WINDOW(gtk_widget_get_toplevel(strip)), spec->edge, static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

// The strip draws nothing: its cursor goes on the window the overlay gives it.
void on_edge_realize(GtkWidget* strip, gpointer data) {
  const auto* spec = static_cast<const EdgeSpec*>(data);
  GdkWindow* gdk = gtk_widget_get_window(strip);
  if (!gdk) return;
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gdk), spec->cursor);
  if (!cursor) return;
  gdk_window_set_cursor(gdk, cursor);
  g_object_unref(cursor);
}

void show_edges(GtkWindow* window, bool shown) {
  auto* overlay = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kEdgesKey));
  if (!overlay) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
  for (GList* c = children; c; c = c->next) {
    if (g_object_get_data(G_OBJECT(c->data), kEdgesKey)) gtk_widget_set_visible(GTK_WIDGET(c->data), shown);
  }
  // Frees the list alone; the widgets still belong to the overlay.
  g_list_free(children);
}

}  // namespace

GtkWidget* add_resize_edges(GtkWindow* window, GtkWidget* content, bool resizable) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), content);
  for (const auto& spec : kEdges) {
    GtkWidget* strip = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(strip), FALSE);
    gtk_widget_set_halign(strip, spec.halign);
    gtk_widget_set_valign(strip, spec.valign);
    gtk_widget_set_size_request(strip, spec.width, spec.height);
    gtk_widget_add_events(strip, GDK_BUTTON_PRESS_MASK);
    // Points into the static `kEdges` table, so the pointer outlives every strip and needs no
    // destroy function. The const is cast away only to fit GLib's signature; the handlers read it
    // as const.
    g_object_set_data(G_OBJECT(strip), kEdgesKey, const_cast<EdgeSpec*>(&spec));
    g_signal_connect(strip, "button-press-event", G_CALLBACK(on_edge_press), const_cast<EdgeSpec*>(&spec));
    g_signal_connect_after(strip, "realize", G_CALLBACK(on_edge_realize), const_cast<EdgeSpec*>(&spec));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), strip);
    gtk_widget_set_visible(strip, resizable);
  }
  g_object_set_data(G_OBJECT(window), kEdgesKey, overlay);
  gtk_widget_show(overlay);
  return overlay;
}

// Takes the window's size at the time of the call, so a new size has to be set before a hold.
void hold_size(GtkWindow* window, const WindowConfig& config) {
  GdkGeometry geometry{};
  int hints = 0;
  if (config.resizable) {
    if (config.min_width || config.min_height) {
      // GTK takes width and height as a pair, so an undeclared half gets a value that does not
      // limit: with only a minimum width of 400 the minimum is 400 x 0, and with only a maximum
      // width of 800 the maximum is 800 x 32767.
      geometry.min_width = static_cast<int>(config.min_width.value_or(0));
      geometry.min_height = static_cast<int>(config.min_height.value_or(0));
      hints |= GDK_HINT_MIN_SIZE;
    }
    if (config.max_width || config.max_height) {
      geometry.max_width = static_cast<int>(config.max_width.value_or(G_MAXSHORT));
      geometry.max_height = static_cast<int>(config.max_height.value_or(G_MAXSHORT));
      hints |= GDK_HINT_MAX_SIZE;
    }
  } else {
    // Clearing GTK's own flag instead would shrink the window to what its content requests.
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    // Equal minimum and maximum leave one size possible: a window at 800 x 600 can be neither
    // smaller nor larger. The configured limits play no part here.
    geometry.min_width = geometry.max_width = width;
    geometry.min_height = geometry.max_height = height;
    hints = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  }
  // With no limits declared `hints` is 0, and this call clears those left by an earlier hold.
  gtk_window_set_geometry_hints(window, nullptr, hints ? &geometry : nullptr, static_cast<GdkWindowHints>(hints));
  show_edges(window, config.resizable);
}

}  // namespace shell
