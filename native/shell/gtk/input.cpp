// Input of the whole desktop: keys of every program, the clipboard, and raising a window in
// answer to the user's input.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>

#include "backend.h"
#include "shell/gtk_platform.h"

namespace shell {

namespace {

using TextAnswer = std::function<void(std::optional<std::string>)>;

void on_clipboard_text(GtkClipboard*, const gchar* text, gpointer data) {
  // Takes back the callback allocated by read_clipboard_text(), so it is freed once answered. Null
  // text, as when the clipboard holds none, is passed on as no value.
  std::unique_ptr<TextAnswer> done(static_cast<TextAnswer*>(data));
  (*done)(text ? std::optional<std::string>(text) : std::nullopt);
}

}  // namespace

std::optional<std::string> GtkPlatform::watch_global_keys(std::vector<std::string> keys, GlobalKeyHandler on_key) {
  // One watcher at a time: a second call fails until unwatch_global_keys(). The returned string is
  // the error, so no value means success.
  if (impl_->key_watcher) return "the keys are already watched";
  std::string error;
  impl_->key_watcher = KeyWatcher::start({}, std::move(keys), std::move(on_key), error);
  if (!impl_->key_watcher) return error;
  return std::nullopt;
}

void GtkPlatform::unwatch_global_keys() {
  impl_->key_watcher.reset();
}

void GtkPlatform::read_clipboard_text(std::function<void(std::optional<std::string>)> done) {
  gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_clipboard_text,
                             new TextAnswer(std::move(done)));
}

bool GtkPlatform::present(const std::string& label, std::uint32_t time) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  // Shown first, so that a window not yet realized has a GdkWindow to ask for the time below.
  gtk_widget_show(w->window);
  if (time == GDK_CURRENT_TIME) {
    // Window managers may refuse focus to a request without a real timestamp, so the X server's
    // current time stands in. The call waits for a property notice on this window, which needs the
    // GDK_PROPERTY_CHANGE_MASK that watch_frame() adds.
    if (GdkWindow* gdk = gtk_widget_get_window(w->window)) time = gdk_x11_get_server_time(gdk);
  }
  gtk_window_present_with_time(GTK_WINDOW(w->window), time);
  return true;
}

}  // namespace shell
