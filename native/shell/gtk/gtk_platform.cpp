// Start-up, the event loop and the state the other files share: the web context, signals,
// the application theme and the default window icon.

#include "shell/gtk_platform.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>

#include "automation.h"
#include "backend.h"
#include "scheme.h"

namespace shell {

namespace {

void run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
}
void free_task(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

// The task moves to the heap and belongs to the source, so free_task deletes it once the source
// goes, even if it never ran. G_PRIORITY_DEFAULT puts tasks level with ordinary events; at idle
// priority they would wait behind redraws.
void post_to_main(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        run_task(data);
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)), free_task);
}

bool on_main_thread() {
  // Ownership is held while a thread runs the default context, so before gtk_main() this can be
  // false even on the thread that will run it.
  return g_main_context_is_owner(g_main_context_default());
}

// --- start-up --------------------------------------------------------------------------

bool GtkPlatform::init(int* argc, char*** argv) {
  // Chosen here and not through GDK_BACKEND, so programs we start keep the session's own.
  gdk_set_allowed_backends("x11");
  return gtk_init_check(argc, argv);
}

GtkPlatform::GtkPlatform(GtkPlatformOptions options) : impl_(std::make_unique<GtkBackend>()) {
  impl_->options = std::move(options);
  impl_->platform = this;
  impl_->start();
}

GtkPlatform::~GtkPlatform() {
  impl_->stop();
}

// The pointer is not owned. Windows closed by the destructor still report on_destroyed through it,
// so it must outlive the platform or be set to null first.
void GtkPlatform::set_events(PlatformEvents* events) {
  impl_->events = events;
}

int GtkPlatform::run() {
  // Queued and not called here, so on_ready runs inside the loop, where it can already call
  // quit().
  post_to_main([impl = impl_.get()] {
    if (impl->events) impl->events->on_ready();
  });
  // A quit() from before the loop has no gtk_main() to end; the flag keeps the loop from starting
  // and its code is returned at once.
  if (!impl_->quit_requested) gtk_main();
  return impl_->exit_code;
}

void GtkPlatform::quit(int code) {
  impl_->exit_code = code;
  impl_->quit_requested = true;
  if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkPlatform::post(std::function<void()> task) {
  post_to_main(std::move(task));
}

void GtkBackend::report_menu_item(const std::string& id) {
  // The id is copied because the caller's string may be gone when the loop gets to the task;
  // events is looked up only then.
  post_to_main([this, id] {
    if (events) events->on_menu_item(id);
  });
}

// --- the backend -----------------------------------------------------------------------

void GtkBackend::start() {
  // A null directory leaves WebKit's default location in place, which an empty path would not.
  WebKitWebsiteDataManager* storage = webkit_website_data_manager_new(
      "base-data-directory", options.data_dir.empty() ? nullptr : options.data_dir.c_str(), "base-cache-directory",
      options.cache_dir.empty() ? nullptr : options.cache_dir.c_str(), nullptr);
  context = webkit_web_context_new_with_website_data_manager(storage);
  g_object_unref(storage);
  webkit_web_context_set_web_extensions_directory(context, options.webext_dir.c_str());
  // Read at every web process start, so a process for a new view knows the agents of its time.
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(+[](WebKitWebContext* c, gpointer data) {
                     auto* self = static_cast<GtkBackend*>(data);
                     GVariantBuilder agents;
                     g_variant_builder_init(&agents, G_VARIANT_TYPE("a{ss}"));
                     for (const auto& [near, exact] : self->user_agents) {
                       g_variant_builder_add(&agents, "{ss}", near.c_str(), exact.c_str());
                     }
                     GVariantBuilder fonts;
                     g_variant_builder_init(&fonts, G_VARIANT_TYPE("as"));
                     for (const auto& font : self->options.font_files) g_variant_builder_add(&fonts, "s", font.c_str());
                     const auto& growth = self->options.script_heap_growth;
                     const auto& delay = self->options.script_jit_delay;
                     // Each "md" takes two arguments, a flag and a number, and the number is
                     // ignored when the flag is false: a growth of 0.1 with no delay passes true,
                     // 0.1, false, 0. g_variant_new() uses up both builders, so they need no
                     // clearing.
                     webkit_web_context_set_web_extensions_initialization_user_data(
                         c, g_variant_new("(a{ss}asmdmd)", &agents, &fonts, growth.has_value(), growth.value_or(0),
                                          delay.has_value(), delay.value_or(0)));
                   }),
                   this);

  register_local_scheme(*this);
  if (options.automation) enable_automation(*this);

  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    signal_sources.push_back(g_unix_signal_add(
        sig,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkBackend*>(data);
          // GLib runs this from the main loop and not in signal context, so ordinary code may be
          // called. When on_exit_requested refuses, the source stays and the next signal asks
          // again; without events the program quits directly.
          if (!self->events || self->events->on_exit_requested(0)) self->platform->quit(0);
          return G_SOURCE_CONTINUE;
        },
        this));
  }
  system_theme = std::make_unique<SystemTheme>([this] { on_system_theme_changed(); });
  apply_app_theme();
  load_icons();
  open_screen_grabber();
}

// Sources and watchers that hold this backend go first, then the windows, and the web context
// after its views. The window loop ends only because destroying a widget leads to forget(), which
// erases the map entry.
void GtkBackend::stop() {
  // Its handler may reach what the rest of this tears down.
  key_watcher.reset();
  pointer_moves.reset();
  for (guint id : signal_sources) g_source_remove(id);
  signal_sources.clear();
  system_theme.reset();
  remove_trays();
  stop_overlays();
  while (!windows.empty()) destroy(windows.begin()->first);
  for (GtkWidget* w : automation_windows) gtk_widget_destroy(w);
  automation_windows.clear();
  if (context) g_object_unref(context);
  context = nullptr;
  grabber.reset();
}

void GtkBackend::on_system_theme_changed() {
  apply_app_theme();
  if (!events) return;
  const Theme theme = system_theme->current();
  // Labels are copied first because a handler may create or destroy windows, which would
  // invalidate an iterator over the map.
  std::vector<std::string> labels;
  for (const auto& [label, _] : windows) labels.push_back(label);
  for (const auto& label : labels) events->on_theme_changed(label, theme);
}

// GTK 3 has one theme per process: dialogs and menus follow the application's choice.
void GtkBackend::apply_app_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  // The application's choice wins over the system's. The argument of value_or() is evaluated even
  // when a choice is set, so system_theme must exist before this runs, as start() arranges.
  const gboolean dark = app_theme.value_or(system_theme->current()) == Theme::Dark;
  // Each set reloads the theme's style sheets, the same value too: some 15 ms of every start.
  gboolean now = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
  if (now != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

void GtkBackend::load_icons() {
  GList* pixbufs = nullptr;
  GdkPixbuf* largest = nullptr;
  for (const std::string_view png : options.icons) {
    // The stream reads the bytes in place without copying, so they must stay valid until the
    // pixbuf is decoded.
    GInputStream* stream = g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
    g_object_unref(stream);
    // An icon that can't be decoded is skipped; if none can, both the default icon list and `icon`
    // are left as they were.
    if (!pixbuf) continue;
    // `largest` borrows the list's reference. On equal widths the earlier icon stays.
    if (!largest || gdk_pixbuf_get_width(pixbuf) > gdk_pixbuf_get_width(largest)) largest = pixbuf;
    pixbufs = g_list_append(pixbufs, pixbuf);
  }
  if (largest) {
    // What a page asks for as the window icon: straight RGBA, rows packed.
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(largest) ? GDK_PIXBUF(g_object_ref(largest))
                                                        : gdk_pixbuf_add_alpha(largest, FALSE, 0, 0, 0);
    Image image;
    image.width = gdk_pixbuf_get_width(rgba);
    image.height = gdk_pixbuf_get_height(rgba);
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
    for (int y = 0; y < image.height; ++y) {
      // Rows may be padded: with a width of 3 and a stride of 16, 12 bytes are copied and 4
      // skipped.
      const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
      image.rgba.insert(image.rgba.end(), row, row + static_cast<std::ptrdiff_t>(image.width) * 4);
    }
    icon = std::move(image);
    g_object_unref(rgba);
    gtk_window_set_default_icon_list(pixbufs);
  }
  g_list_free_full(pixbufs, g_object_unref);
}

NativeWindow* GtkBackend::find(const std::string& label) const {
  const auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

// The label may be the map's own key, as in stop(), and is then gone after the widget is
// destroyed; don't use it past that call.
bool GtkBackend::destroy(const std::string& label) {
  NativeWindow* w = find(label);
  if (!w) return false;
  gtk_widget_destroy(w->window);  // the destroy handler forgets it
  return true;
}

void GtkBackend::forget(NativeWindow* w) {
  // A copy, since erasing the entry frees w and its label, and on_destroyed still needs the name.
  const std::string label = w->label;
  // Handlers connected with w as their data must go before w is freed, or a late signal would
  // reach freed memory.
  if (w->view) g_signal_handlers_disconnect_by_data(w->view, w);
  g_signal_handlers_disconnect_by_data(w->window, w);
  if (w->view && anchor == w->view) anchor = nullptr;
  stop_paint_wait(w);
  if (pointer_moves) pointer_moves->stop(label);
  // A window that held the seat's grab passes it on.
  const bool overlay = w->overlay != nullptr;
  windows.erase(label);
  if (overlay) schedule_input_grab();
  // Comes last, so a handler that looks the label up finds no window and may create a new one
  // under it.
  if (events) events->on_destroyed(label);
}

}  // namespace shell
