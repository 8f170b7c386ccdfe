// The size of a window's content after it was built.

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "backend.h"
#include "shell/gtk_platform.h"

namespace shell {

namespace {

// GTK takes whole logical pixels, at least one: a smaller request means "any size" to it.
int whole_pixels(double logical) {
  if (!std::isfinite(logical)) return 1;
  return static_cast<int>(std::clamp(std::lround(logical), 1L, static_cast<long>(G_MAXSHORT)));
}

}  // namespace

bool GtkPlatform::set_size(const std::string& label, Size logical) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  const int width = whole_pixels(logical.width);
  const int height = whole_pixels(logical.height);
  w->config.width = width;
  w->config.height = height;
  hold_view_size(w, width, height);
  gtk_window_resize(GTK_WINDOW(w->window), width, height);
  return true;
}

}  // namespace shell
