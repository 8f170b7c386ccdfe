// Windows and their web views: creation from a WindowSpec, and the per-window operations.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend.h"
#include "channel.h"
#include "frame.h"
#include "frame_extents.h"
#include "pointer_crossing.h"
#include "resizing.h"
#include "shell/gtk_platform.h"
#include "window_moves.h"

namespace shell {

namespace {

constexpr int kMaxCrashes = 3;
constexpr gint64 kCrashWindowUs = gint64{30} * G_USEC_PER_SEC;

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended";
  }
  return "ended";
}

void on_destroy(GtkWidget*, NativeWindow* w) {
  w->impl->forget(w);
}

gboolean on_delete(GtkWidget*, GdkEvent*, NativeWindow* w) {
  PlatformEvents* events = w->impl->events;
  // TRUE keeps the window; GTK destroys it otherwise.
  return events && !events->on_close_requested(w->label);
}

gboolean on_focus(GtkWidget*, GdkEventFocus* event, NativeWindow* w) {
  if (w->impl->events) w->impl->events->on_focus_changed(w->label, event->in != 0);
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, NativeWindow* w) {
  PlatformEvents* events = w->impl->events;
  if (!events) return;
  const char* uri = webkit_web_view_get_uri(view);
  const std::string url = uri ? uri : "";
  switch (event) {
    // A server redirect starts the load again at the new address, so each hop is judged.
    case WEBKIT_LOAD_STARTED:
    case WEBKIT_LOAD_REDIRECTED:
      events->on_page_load(w->label, url, LoadPhase::Started);
      break;
    case WEBKIT_LOAD_COMMITTED:
      events->on_page_load(w->label, url, LoadPhase::Committed);
      break;
    case WEBKIT_LOAD_FINISHED:
      events->on_page_load(w->label, url, LoadPhase::Finished);
      break;
  }
}

// A crashed web process would leave a blank window: load the page again, unless it keeps
// crashing, which a reload would only repeat.
void on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, NativeWindow* w) {
  std::fprintf(stderr, "shell: the web process of window %s %s\n", w->label.c_str(), reason_text(reason));
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const gint64 now = g_get_monotonic_time();
  std::erase_if(w->crashes, [now](gint64 t) { return now - t > kCrashWindowUs; });
  w->crashes.push_back(now);
  if (static_cast<int>(w->crashes.size()) > kMaxCrashes) {
    std::fprintf(stderr, "shell: window %s crashed %d times in a row; not reloading it again\n", w->label.c_str(),
                 kMaxCrashes);
    return;
  }
  webkit_web_view_reload(view);
}

// window.close() from the page, or a WebDriver closing the view: a close request like the
// window's own close button, which the application may turn into hiding.
void on_view_close(WebKitWebView*, NativeWindow* w) {
  gtk_window_close(GTK_WINDOW(w->window));
}

// Pages open no native windows of their own; the application decides which windows exist.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, NativeWindow*) {
  return nullptr;
}

void on_realize(GtkWidget* widget, NativeWindow* w) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk) return;
  int functions = GDK_FUNC_MOVE;
  if (w->config.resizable) functions |= GDK_FUNC_RESIZE;
  if (w->config.closable) functions |= GDK_FUNC_CLOSE;
  if (w->config.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (w->config.maximizable && w->config.resizable) functions |= GDK_FUNC_MAXIMIZE;
  gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(functions));
  hint_frame(widget, w->config);
}

// A comma outside a comment (parentheses) is no product token's: WebKit refuses such an agent,
// with a CRITICAL in the log, so it is not offered at all.
bool comma_in_a_product(const std::string& agent) {
  int depth = 0;
  for (const char c : agent) {
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == ',' && depth == 0) return true;
  }
  return false;
}

// Asked in a script world of the shell's own, where no page script can stand in for the
// page's paint timing.
constexpr const char* kPaintWorld = "shell:paint";
constexpr const char* kAwaitPaint = R"(
if (performance.getEntriesByName('first-contentful-paint').length > 0) return true;
return new Promise((resolve) => {
  new PerformanceObserver((list, observer) => {
    observer.disconnect();
    resolve(true);
  }).observe({ type: 'paint' });
});)";

struct PaintWait {
  std::function<void()> done;
  GCancellable* cancellable;  // the window's: cancelled when its page goes
};

void on_painted(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PaintWait> wait(static_cast<PaintWait*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool painted = value && !g_cancellable_is_cancelled(wait->cancellable);
  g_clear_object(&value);
  g_clear_error(&error);
  g_object_unref(wait->cancellable);
  if (painted) wait->done();
}

}  // namespace

void stop_paint_wait(NativeWindow* w) {
  if (!w->paint_wait) return;
  g_cancellable_cancel(w->paint_wait);
  g_clear_object(&w->paint_wait);
}

// WebKit refuses some agents (a comma inside a product token): the view then gets a near form
// and the web-process extension puts the exact text back into requests and scripts.
void GtkBackend::set_user_agent(WebKitSettings* settings, const std::string& agent) {
  if (!comma_in_a_product(agent)) {
    webkit_settings_set_user_agent(settings, agent.c_str());
    if (agent == webkit_settings_get_user_agent(settings)) return;
  }
  std::string near = agent;
  std::replace(near.begin(), near.end(), ',', ' ');
  webkit_settings_set_user_agent(settings, near.c_str());
  if (near != webkit_settings_get_user_agent(settings)) {
    std::fprintf(stderr, "shell: the user agent %s is refused; the view keeps its own\n", agent.c_str());
    return;
  }
  user_agents[near] = agent;
}

bool GtkBackend::create(const WindowSpec& spec) {
  const WindowConfig& c = spec.config;
  if (windows.contains(c.label)) return false;

  auto w = std::make_unique<NativeWindow>();
  w->label = c.label;
  w->impl = this;
  w->config = c;
  w->local = spec.local;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  w->window = window;
  GtkWindow* gw = GTK_WINDOW(window);
  gtk_window_set_title(gw, c.title.c_str());
  gtk_window_set_default_size(gw, static_cast<int>(std::lround(c.width)), static_cast<int>(std::lround(c.height)));
  gtk_window_set_resizable(gw, c.resizable);
  gtk_window_set_deletable(gw, c.closable);
  gtk_window_set_decorated(gw, c.decorations);
  gtk_window_set_skip_taskbar_hint(gw, c.skip_taskbar);
  gtk_window_set_skip_pager_hint(gw, c.skip_taskbar);
  gtk_window_set_keep_above(gw, c.always_on_top);
  gtk_window_set_accept_focus(gw, TRUE);
  if (c.center) gtk_window_set_position(gw, GTK_WIN_POS_CENTER);
  if (c.min_width || c.min_height || c.max_width || c.max_height) {
    GdkGeometry geometry{};
    int hints = 0;
    if (c.min_width || c.min_height) {
      geometry.min_width = static_cast<int>(c.min_width.value_or(0));
      geometry.min_height = static_cast<int>(c.min_height.value_or(0));
      hints |= GDK_HINT_MIN_SIZE;
    }
    if (c.max_width || c.max_height) {
      geometry.max_width = static_cast<int>(c.max_width.value_or(G_MAXSHORT));
      geometry.max_height = static_cast<int>(c.max_height.value_or(G_MAXSHORT));
      hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(gw, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
  if (c.parent) {
    if (NativeWindow* parent = find(*c.parent)) gtk_window_set_transient_for(gw, GTK_WINDOW(parent->window));
  }
  if (c.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
      gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
  }

  // A box from the start, so that a menu bar can come and go above the view.
  w->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), dress_window(gw, w->box, c));
  gtk_widget_show(w->box);
  w->view_size = {static_cast<int>(std::lround(c.width)), static_cast<int>(std::lround(c.height))};

  NativeWindow* raw = w.get();
  g_signal_connect(window, "realize", G_CALLBACK(on_realize), raw);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), raw);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), raw);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), raw);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), raw);
  watch_frame(raw);
  watch_moves(raw);
  watch_pointer_crossing(raw);
  windows.emplace(c.label, std::move(w));

  // Each view costs its web process a compositor at once, which a view made now would take
  // from the first page's start: a window whose page waits gets its view with that page.
  raw->address = spec.url;
  if (spec.load_now) {
    make_view(raw, spec.scripts);
    webkit_web_view_load_uri(raw->view, spec.url.c_str());
  } else {
    raw->scripts = spec.scripts;
  }
  if (c.visible) gtk_widget_show(window);
  return true;
}

void GtkBackend::make_view(NativeWindow* w, const std::vector<UserScript>& scripts) {
  const WindowConfig& c = w->config;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const auto& script : scripts) {
    // WebKit matches each document's own address against the list: the script's text cannot
    // widen where it runs.
    std::vector<const char*> only_on;
    for (const auto& pattern : script.only_on) only_on.push_back(pattern.c_str());
    only_on.push_back(nullptr);
    WebKitUserScript* s = webkit_user_script_new(script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                 script.only_on.empty() ? nullptr : only_on.data(), nullptr);
    webkit_user_content_manager_add_script(content, s);
    webkit_user_script_unref(s);
  }
  // Embedded pages share one web process; a remote site always gets a process of its own.
  if (w->local && anchor) {
    w->view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", anchor, "user-content-manager", content, nullptr));
  } else {
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                           content, "is-controlled-by-automation", options.automation, nullptr));
    if (w->local) anchor = w->view;
  }
  g_object_unref(content);

  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  webkit_settings_set_enable_developer_extras(settings, options.automation);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Most local pages draw nothing that needs the compositor; without it a hidden page's first
  // show sets up no compositing surface and the shared web process keeps none per page.
  if (w->local && !c.compositing)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (!c.user_agent.empty()) set_user_agent(settings, c.user_agent);
  // Views made with related-view share their settings: only ever switched on here.
  if (c.media_stream) webkit_settings_set_enable_media_stream(settings, TRUE);
  if (c.media_stream && options.mock_capture_devices) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  if (c.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w->view, &clear);
  }
  hold_view_size(w, w->view_size.first, w->view_size.second);

  gtk_box_pack_end(GTK_BOX(w->box), GTK_WIDGET(w->view), TRUE, TRUE, 0);
  gtk_widget_show(GTK_WIDGET(w->view));

  g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), w);
  connect_command_channel(w);
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_process_terminated), w);
  g_signal_connect(w->view, "create", G_CALLBACK(on_create), w);
  g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w);
  if (c.web_only) keep_view_on_the_web(w);
  watch_permissions(w);
}

void hold_view_size(NativeWindow* w, int width, int height) {
  w->view_size = {width, height};
  // A window the user cannot resize is as large as its view asks to be.
  if (w->view && !w->config.resizable) gtk_widget_set_size_request(GTK_WIDGET(w->view), width, height);
}

// --- Platform operations ---------------------------------------------------------------

bool GtkPlatform::create_window(const WindowSpec& spec) {
  return impl_->create(spec);
}
bool GtkPlatform::destroy_window(const std::string& label) {
  return impl_->destroy(label);
}

std::vector<std::string> GtkPlatform::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, _] : impl_->windows) labels.push_back(label);
  return labels;
}

bool GtkPlatform::show(const std::string& label) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  // Shown before its page was asked for: it gets it now rather than stand empty.
  if (!w->view && !w->address.empty()) load_url(label, w->address);
  gtk_widget_show(w->window);
  return true;
}

bool GtkPlatform::hide(const std::string& label) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  gtk_widget_hide(w->window);
  return true;
}

bool GtkPlatform::focus(const std::string& label) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  guint32 time = gtk_get_current_event_time();
  if (time == GDK_CURRENT_TIME) {
    if (GdkWindow* gdk = gtk_widget_get_window(w->window)) time = gdk_x11_get_server_time(gdk);
  }
  gtk_window_present_with_time(GTK_WINDOW(w->window), time);
  return true;
}

bool GtkPlatform::unminimize(const std::string& label) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  gtk_window_deiconify(GTK_WINDOW(w->window));
  return true;
}

bool GtkPlatform::request_close(const std::string& label) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  gtk_window_close(GTK_WINDOW(w->window));
  return true;
}

std::optional<bool> GtkPlatform::is_visible(const std::string& label) const {
  NativeWindow* w = impl_->find(label);
  if (!w) return std::nullopt;
  return gtk_widget_get_visible(w->window) != FALSE;
}

bool GtkPlatform::set_title(const std::string& label, const std::string& title) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  gtk_window_set_title(GTK_WINDOW(w->window), title.c_str());
  return true;
}

bool GtkPlatform::set_skip_taskbar(const std::string& label, bool skip) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w->window), skip);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(w->window), skip);
  return true;
}

bool GtkPlatform::set_closable(const std::string& label, bool closable) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  w->config.closable = closable;
  gtk_window_set_deletable(GTK_WINDOW(w->window), closable);
  if (gtk_widget_get_realized(w->window)) on_realize(w->window, w);
  return true;
}

bool GtkPlatform::set_resizable(const std::string& label, bool resizable) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  w->config.resizable = resizable;
  if (gtk_window_get_resizable(GTK_WINDOW(w->window))) {
    hold_size(GTK_WINDOW(w->window), w->config);
  } else {
    gtk_window_set_resizable(GTK_WINDOW(w->window), resizable);
  }
  if (gtk_widget_get_realized(w->window)) on_realize(w->window, w);
  return true;
}

bool GtkPlatform::set_theme(const std::string& label, std::optional<Theme> theme) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  w->theme = theme;
  return true;
}

std::optional<Theme> GtkPlatform::theme(const std::string& label) const {
  NativeWindow* w = impl_->find(label);
  if (!w) return std::nullopt;
  if (w->theme) return w->theme;
  return impl_->system_theme->current();
}

void GtkPlatform::set_app_theme(std::optional<Theme> theme) {
  impl_->app_theme = theme;
  impl_->apply_app_theme();
}

Theme GtkPlatform::system_theme() const {
  return impl_->system_theme->current();
}

std::optional<Size> GtkPlatform::screen_size() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return Size{static_cast<double>(area.width), static_cast<double>(area.height)};
}

std::optional<Image> GtkPlatform::default_window_icon() const {
  return impl_->icon;
}

std::optional<double> GtkPlatform::scale_factor(const std::string& label) const {
  NativeWindow* w = impl_->find(label);
  if (!w) return std::nullopt;
  return static_cast<double>(gtk_widget_get_scale_factor(w->window));
}

std::optional<Point> GtkPlatform::outer_position(const std::string& label) const {
  NativeWindow* w = impl_->find(label);
  if (!w) return std::nullopt;
  const double scale = gtk_widget_get_scale_factor(w->window);
  if (GdkWindow* gdk = gtk_widget_get_window(w->window)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return Point{frame.x * scale, frame.y * scale};
  }
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(w->window), &x, &y);
  return Point{x * scale, y * scale};
}

std::optional<Size> GtkPlatform::outer_size(const std::string& label) const {
  NativeWindow* w = impl_->find(label);
  if (!w) return std::nullopt;
  const double scale = gtk_widget_get_scale_factor(w->window);
  // The window's size is known here since its last configure notice, the frame's since it
  // changed: the hover polling asks for it every 50 ms.
  if (const auto frame = frame_extents(w)) {
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    return Size{(gdk_window_get_width(gdk) + frame->width) * scale,
                (gdk_window_get_height(gdk) + frame->height) * scale};
  }
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
  return Size{width * scale, height * scale};
}

bool GtkPlatform::set_position(const std::string& label, Point logical) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  gtk_window_move(GTK_WINDOW(w->window), static_cast<int>(std::lround(logical.x)),
                  static_cast<int>(std::lround(logical.y)));
  return true;
}

bool GtkPlatform::center(const std::string& label) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  // Placed by hand: a position policy set on an unmapped window is dropped before it maps.
  GdkDisplay* display = gtk_widget_get_display(w->window);
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  GdkMonitor* monitor =
      gdk && gtk_widget_get_mapped(w->window) ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return false;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
  gtk_window_move(GTK_WINDOW(w->window), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return true;
}

bool GtkPlatform::start_dragging(const std::string& label) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  GdkDisplay* display = gtk_widget_get_display(w->window);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(GTK_WINDOW(w->window), 1, x, y, gtk_get_current_event_time());
  return true;
}

bool GtkPlatform::load_url(const std::string& label, const std::string& url) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  if (!w->view) impl_->make_view(w, std::exchange(w->scripts, {}));
  w->address = url;
  stop_paint_wait(w);
  webkit_web_view_load_uri(w->view, url.c_str());
  return true;
}

std::string GtkPlatform::url(const std::string& label) const {
  NativeWindow* w = impl_->find(label);
  if (!w || !w->view) return {};
  const char* uri = webkit_web_view_get_uri(w->view);
  return uri && *uri ? uri : w->address;
}

void GtkPlatform::when_painted(const std::string& label, std::function<void()> done) {
  NativeWindow* w = impl_->find(label);
  const char* uri = w && w->view ? webkit_web_view_get_uri(w->view) : nullptr;
  if (!uri || !*uri) {
    done();
    return;
  }
  if (!w->paint_wait) w->paint_wait = g_cancellable_new();
  auto* wait = new PaintWait{std::move(done), G_CANCELLABLE(g_object_ref(w->paint_wait))};
  webkit_web_view_call_async_javascript_function(w->view, kAwaitPaint, -1, nullptr, kPaintWorld, nullptr, w->paint_wait,
                                                 on_painted, wait);
}

bool GtkPlatform::evaluate_script(const std::string& label, const std::string& script) {
  NativeWindow* w = impl_->find(label);
  if (!w || !w->view) return false;
  webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  return true;
}

}  // namespace shell
