// A window's title and its full-screen state.

#include <gtk/gtk.h>

#include "backend.h"
#include "shell/gtk_platform.h"

namespace shell {

std::optional<std::string> GtkPlatform::title(const std::string& label) const {
  NativeWindow* w = impl_->find(label);
  if (!w) return std::nullopt;
  const char* title = gtk_window_get_title(GTK_WINDOW(w->window));
  return title ? title : "";
}

// A page's element in full screen (a video, say) makes the whole window full screen, so the
// window manager's state is the one to ask; a window never mapped has none.
std::optional<bool> GtkPlatform::is_fullscreen(const std::string& label) const {
  NativeWindow* w = impl_->find(label);
  if (!w) return std::nullopt;
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  if (!gdk) return false;
  return (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

bool GtkPlatform::set_fullscreen(const std::string& label, bool fullscreen) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  if (fullscreen) {
    gtk_window_fullscreen(GTK_WINDOW(w->window));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(w->window));
  }
  return true;
}

}  // namespace shell
