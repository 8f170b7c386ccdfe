#include "frame.h"

#include <string>

#include <gdk/gdkx.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "backend.h"
#include "resizing.h"
#include "shell/gtk_platform.h"

namespace shell {

namespace {

constexpr const char* kNoShadow = "shell-no-shadow";
constexpr const char* kTitleBar = "shell-title-bar";
constexpr const char* kOverlayBarKey = "shell-overlay-bar";

// The client-side decoration draws the shadow (and leaves room for it) from the theme; a
// window without shadow draws none and its frame is its content. A title bar of ours takes
// the window's background.
constexpr const char* kStyle =
    "window.shell-no-shadow decoration { box-shadow: none; margin: 0; }\n"
    "headerbar.shell-title-bar { background: transparent; border: none; box-shadow: none; }\n";

void install_style(GtkWidget* window) {
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

GtkWidget* title_bar(bool with_title) {
  GtkWidget* bar = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  gtk_header_bar_set_has_subtitle(GTK_HEADER_BAR(bar), FALSE);
  // An empty custom title keeps the window's title out of a bar that lies over the page.
  if (!with_title) gtk_header_bar_set_custom_title(GTK_HEADER_BAR(bar), gtk_label_new(nullptr));
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), kTitleBar);
  gtk_widget_show_all(bar);
  return bar;
}

// A bar outside the title-bar slot is not a drag handle by itself.
gboolean on_bar_press(GtkWidget*, GdkEventButton* event, GtkWindow* window) {
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  gtk_window_begin_move_drag(window, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
                             static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

}  // namespace

GtkWidget* dress_window(GtkWindow* window, GtkWidget* content, const WindowConfig& config) {
  GtkWidget* widget = GTK_WIDGET(window);
  install_style(widget);
  // Off: the window manager is told at every map that the window wants no focus; a click
  // still gives it one.
  gtk_window_set_focus_on_map(window, config.focus);
  if (!config.shadow) gtk_style_context_add_class(gtk_widget_get_style_context(widget), kNoShadow);
  if (!config.decorations) return config.resize_edges ? add_resize_edges(window, content, config.resizable) : content;

  switch (config.title_bar_style) {
    case TitleBarStyle::Visible:
      return content;
    case TitleBarStyle::Transparent: {
      // Drawn by us, above the page, in the window's colour. The window takes its title from
      // the bar from now on.
      GtkWidget* bar = title_bar(true);
      gtk_header_bar_set_title(GTK_HEADER_BAR(bar), gtk_window_get_title(window));
      gtk_window_set_titlebar(window, bar);
      return content;
    }
    case TitleBarStyle::Overlay: {
      // A hidden title bar keeps the window client-decorated without a bar of its own; the
      // page then reaches the top edge and the window's buttons lie over it.
      gtk_window_set_titlebar(window, gtk_event_box_new());
      GtkWidget* overlay = gtk_overlay_new();
      gtk_container_add(GTK_CONTAINER(overlay), content);
      GtkWidget* handle = gtk_event_box_new();
      gtk_event_box_set_visible_window(GTK_EVENT_BOX(handle), FALSE);
      gtk_container_add(GTK_CONTAINER(handle), title_bar(false));
      gtk_widget_set_valign(handle, GTK_ALIGN_START);
      g_signal_connect(handle, "button-press-event", G_CALLBACK(on_bar_press), window);
      gtk_overlay_add_overlay(GTK_OVERLAY(overlay), handle);
      gtk_widget_show(handle);
      g_object_set_data(G_OBJECT(window), kOverlayBarKey, handle);
      gtk_widget_show(overlay);
      return overlay;
    }
  }
  return content;
}

void hint_frame(GtkWidget* window, const WindowConfig& config) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  if (!gdk || !GDK_IS_X11_WINDOW(gdk) || config.shadow) return;
  // Compositors that draw shadows of their own (compton, picom) leave out windows marked so.
  GdkDisplay* display = gdk_window_get_display(gdk);
  const long none = 0;
  XChangeProperty(gdk_x11_display_get_xdisplay(display), gdk_x11_window_get_xid(gdk),
                  gdk_x11_get_xatom_by_name_for_display(display, "_COMPTON_SHADOW"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&none), 1);
}

bool GtkPlatform::set_decorations(const std::string& label, bool decorations) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  w->config.decorations = decorations;
  GtkWindow* window = GTK_WINDOW(w->window);
  // A client-side frame goes with its shadow and margin; the buttons over the page go too.
  gtk_window_set_decorated(window, decorations);
  if (auto* bar = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kOverlayBarKey))) {
    gtk_widget_set_visible(bar, decorations);
  }
  return true;
}

}  // namespace shell
