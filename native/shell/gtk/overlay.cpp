// Windows that cover a monitor: placed and sized on it, full screen there, a still picture of
// the screen drawn beneath the web view, and the seat's pointer and keyboard held while shown.

#include <gtk/gtk.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "backend.h"
#include "shell/gtk_platform.h"

namespace shell {

struct OverlayState {
  cairo_surface_t* backdrop = nullptr;
  bool drawing = false;   // the draw handler is connected
  bool watching = false;  // the map and unmap handlers are connected
  bool grab = false;

  OverlayState() = default;
  OverlayState(const OverlayState&) = delete;
  OverlayState& operator=(const OverlayState&) = delete;
  ~OverlayState() {
    if (backdrop) cairo_surface_destroy(backdrop);
  }
};

namespace {

// Another program (the panel whose menu started this, say) may hold the pointer for a moment.
constexpr guint kGrabRetryMs = 50;
constexpr int kGrabRetries = 40;

OverlayState& overlay_of(NativeWindow* w) {
  if (!w->overlay) w->overlay = std::make_shared<OverlayState>();
  return *w->overlay;
}

// Runs before the window's own drawing, which leaves the background to us (app-paintable)
// and draws the web view on top.
gboolean draw_backdrop(GtkWidget* widget, cairo_t* cr, NativeWindow* w) {
  cairo_surface_t* picture = w->overlay ? w->overlay->backdrop : nullptr;
  if (!picture) return FALSE;
  double scale_x = 1, scale_y = 1;
  cairo_surface_get_device_scale(picture, &scale_x, &scale_y);
  const double width = cairo_image_surface_get_width(picture) / scale_x;
  const double height = cairo_image_surface_get_height(picture) / scale_y;
  const int to_width = gtk_widget_get_allocated_width(widget);
  const int to_height = gtk_widget_get_allocated_height(widget);
  cairo_save(cr);
  // Drawn pixel for pixel when the window has the picture's size; stretched otherwise.
  if (width > 0 && height > 0 && (std::lround(width) != to_width || std::lround(height) != to_height)) {
    cairo_scale(cr, to_width / width, to_height / height);
  }
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

void on_mapped_or_unmapped(GtkWidget*, NativeWindow* w) {
  w->impl->schedule_input_grab();
}

gboolean on_map_event(GtkWidget*, GdkEvent*, NativeWindow* w) {
  w->impl->schedule_input_grab();
  return FALSE;
}

gboolean on_grab_broken(GtkWidget*, GdkEvent*, NativeWindow* w) {
  if (w->impl->input_grab_holder == w->label) w->impl->input_grab_holder.clear();
  w->impl->schedule_input_grab();
  return FALSE;
}

void watch_mapping(NativeWindow* w) {
  OverlayState& state = overlay_of(w);
  if (state.watching) return;
  state.watching = true;
  g_signal_connect(w->window, "map-event", G_CALLBACK(on_map_event), w);
  g_signal_connect(w->window, "unmap", G_CALLBACK(on_mapped_or_unmapped), w);
  g_signal_connect(w->window, "grab-broken-event", G_CALLBACK(on_grab_broken), w);
}

// Straight RGBA to cairo's premultiplied native-endian ARGB.
cairo_surface_t* surface_of(const Image& picture) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* from = picture.rgba.data() + static_cast<std::size_t>(y) * picture.width * 4;
    auto* to = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < picture.width; ++x, from += 4) {
      const std::uint32_t a = from[3];
      std::uint32_t r = from[0], g = from[1], b = from[2];
      // A picture of the screen is opaque: no division on the event loop for it.
      if (a != 255) r = r * a / 255, g = g * a / 255, b = b * a / 255;
      to[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The GDK monitor at the monitor's physical rectangle, or its index among GDK's; -1 if none.
int gdk_monitor_index(GdkDisplay* display, const Monitor& monitor, int scale) {
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (area.x * scale == monitor.x && area.y * scale == monitor.y) return i;
  }
  return -1;
}

}  // namespace

bool GtkPlatform::cover_monitor(const std::string& label, const Monitor& monitor, Size logical) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  GtkWindow* window = GTK_WINDOW(w->window);
  const int scale = gtk_widget_get_scale_factor(w->window);
  const int width = static_cast<int>(std::trunc(logical.width));
  const int height = static_cast<int>(std::trunc(logical.height));
  // Placed and sized by hand as well, so that it covers the monitor without a window manager
  // too; full screen keeps panels and docks below it where one runs.
  gtk_window_move(window, monitor.x / scale, monitor.y / scale);
  hold_view_size(w, width, height);
  gtk_window_set_default_size(window, width, height);
  gtk_window_resize(window, width, height);
  const int index = gdk_monitor_index(gtk_widget_get_display(w->window), monitor, scale);
  if (index >= 0) {
    gtk_window_fullscreen_on_monitor(window, gtk_widget_get_screen(w->window), index);
  } else {
    gtk_window_fullscreen(window);
  }
  return true;
}

bool GtkPlatform::set_backdrop(const std::string& label, const Image& picture) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  cairo_surface_t* surface = surface_of(picture);
  if (!surface) return false;
  const int scale = gtk_widget_get_scale_factor(w->window);
  cairo_surface_set_device_scale(surface, scale, scale);
  OverlayState& state = overlay_of(w);
  if (state.backdrop) cairo_surface_destroy(state.backdrop);
  state.backdrop = surface;
  if (!state.drawing) {
    state.drawing = true;
    // The window's own background must not cover the picture.
    gtk_widget_set_app_paintable(w->window, TRUE);
    g_signal_connect(w->window, "draw", G_CALLBACK(draw_backdrop), w);
  }
  gtk_widget_queue_draw(w->window);
  return true;
}

bool GtkPlatform::set_input_grab(const std::string& label, bool grab) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  overlay_of(w).grab = grab;
  watch_mapping(w);
  impl_->schedule_input_grab();
  return true;
}

void GtkBackend::schedule_input_grab(guint delay_ms) {
  if (overlays_stopped || input_grab_source) return;
  auto run = [](gpointer data) -> gboolean {
    auto* self = static_cast<GtkBackend*>(data);
    self->input_grab_source = 0;
    self->update_input_grab();
    return G_SOURCE_REMOVE;
  };
  input_grab_source = delay_ms ? g_timeout_add(delay_ms, run, this) : g_idle_add(run, this);
}

void GtkBackend::update_input_grab() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  NativeWindow* wanted = nullptr;
  for (const auto& [label, w] : windows) {
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    if (w->overlay && w->overlay->grab && gdk && gtk_widget_get_mapped(w->window) && gdk_window_is_viewable(gdk)) {
      // The one that held it keeps it: moving the grab between shown windows gains nothing.
      if (!wanted || label == input_grab_holder) wanted = w.get();
    }
  }
  if (!wanted) {
    if (!input_grab_holder.empty()) gdk_seat_ungrab(seat);
    input_grab_holder.clear();
    input_grab_retries = 0;
    return;
  }
  if (wanted->label == input_grab_holder) return;
  // Owner events: our own windows get their events as usual, the rest of the screen's go to
  // the holder.
  const GdkGrabStatus status = gdk_seat_grab(seat, gtk_widget_get_window(wanted->window), GDK_SEAT_CAPABILITY_ALL, TRUE,
                                             nullptr, nullptr, nullptr, nullptr);
  if (status == GDK_GRAB_SUCCESS) {
    input_grab_holder = wanted->label;
    input_grab_retries = 0;
    return;
  }
  input_grab_holder.clear();
  if (++input_grab_retries <= kGrabRetries) {
    schedule_input_grab(kGrabRetryMs);
  } else {
    std::fprintf(stderr, "shell: the pointer and keyboard cannot be held for %s (status %d)\n", wanted->label.c_str(),
                 static_cast<int>(status));
    input_grab_retries = 0;
  }
}

void GtkBackend::stop_overlays() {
  overlays_stopped = true;
  if (input_grab_source) g_source_remove(input_grab_source);
  input_grab_source = 0;
  if (!input_grab_holder.empty()) {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_seat_ungrab(gdk_display_get_default_seat(display));
  }
  input_grab_holder.clear();
}

}  // namespace shell
