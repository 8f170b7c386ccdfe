// Starting other programs: the desktop's handler for an address, and plain programs.

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>

#include "shell/gtk_platform.h"

namespace shell {

namespace {

using OpenDone = std::function<void(std::optional<std::string>)>;

std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

void launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<OpenDone> done(static_cast<OpenDone*>(data));
  GError* error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri_finish(result, &error);
  if (*done) (*done)(ok ? std::nullopt : std::optional<std::string>(take_message(error)));
}

}  // namespace

void GtkPlatform::open_uri(const std::string& uri, std::function<void(std::optional<std::string> error)> done) {
  auto start = [uri, done = std::move(done)]() mutable {
    // The display's launch context gives the handler our display and a start-up notification,
    // so the window it opens comes to the front.
    GdkDisplay* display = gdk_display_get_default();
    GdkAppLaunchContext* context = display ? gdk_display_get_app_launch_context(display) : nullptr;
    if (context) gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
    g_app_info_launch_default_for_uri_async(uri.c_str(), context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, nullptr,
                                            launched, new OpenDone(std::move(done)));
    if (context) g_object_unref(context);
  };
  // The answer comes back on the thread that started the launch: make that the event loop's.
  if (g_main_context_is_owner(g_main_context_default())) {
    start();
  } else {
    post(std::move(start));
  }
}

std::optional<std::string> GtkPlatform::spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return "no program to start";
  std::vector<gchar*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
  args.push_back(nullptr);
  GError* error = nullptr;
  // Without DO_NOT_REAP_CHILD GLib starts the program through an intermediate child, so it
  // never becomes our zombie; our descriptors other than the standard three are closed.
  if (!g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
    return take_message(error);
  }
  return std::nullopt;
}

}  // namespace shell
