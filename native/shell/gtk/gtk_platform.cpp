#include "shell/gtk_platform.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

#include "shell/json.h"
#include "window_state.h"

namespace shell {

namespace {

constexpr const char* kInvoke = "shell:invoke";
constexpr const char* kReply = "shell:reply";

void run_task(gpointer data) { (*static_cast<std::function<void()>*>(data))(); }
void free_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

void post_to_main(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        run_task(data);
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)), free_task);
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace

// --- start-up --------------------------------------------------------------------------

bool GtkPlatform::init(int* argc, char*** argv) {
  // Chosen here and not through GDK_BACKEND, so programs we start keep the session's own.
  gdk_set_allowed_backends("x11");
  return gtk_init_check(argc, argv);
}

GtkPlatform::GtkPlatform(GtkPlatformOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->platform = this;
  impl_->start();
}

GtkPlatform::~GtkPlatform() { impl_->stop(); }

void GtkPlatform::set_events(PlatformEvents* events) { impl_->events = events; }

int GtkPlatform::run() {
  post_to_main([impl = impl_.get()] {
    if (impl->events) impl->events->on_ready();
  });
  if (!impl_->quit_requested) gtk_main();
  return impl_->exit_code;
}

void GtkPlatform::quit(int code) {
  impl_->exit_code = code;
  impl_->quit_requested = true;
  if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkPlatform::post(std::function<void()> task) { post_to_main(std::move(task)); }

void GtkPlatform::Impl::report_menu_item(const std::string& id) {
  post_to_main([this, id] {
    if (events) events->on_menu_item(id);
  });
}

// --- Impl ------------------------------------------------------------------------------

void GtkPlatform::Impl::start() {
  WebKitWebsiteDataManager* storage = webkit_website_data_manager_new(
      "base-data-directory", options.data_dir.empty() ? nullptr : options.data_dir.c_str(),
      "base-cache-directory", options.cache_dir.empty() ? nullptr : options.cache_dir.c_str(), nullptr);
  context = webkit_web_context_new_with_website_data_manager(storage);
  g_object_unref(storage);
  webkit_web_context_set_web_extensions_directory(context, options.webext_dir.c_str());
  // Read at every web process start, so a process for a new view knows the agents of its time.
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(+[](WebKitWebContext* c, gpointer data) {
                     auto* self = static_cast<Impl*>(data);
                     GVariantBuilder agents;
                     g_variant_builder_init(&agents, G_VARIANT_TYPE("a{ss}"));
                     for (const auto& [near, exact] : self->user_agents) {
                       g_variant_builder_add(&agents, "{ss}", near.c_str(), exact.c_str());
                     }
                     webkit_web_context_set_web_extensions_initialization_user_data(c, g_variant_builder_end(&agents));
                   }),
                   this);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, options.local.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, options.local.scheme.c_str());
  webkit_web_context_register_uri_scheme(context, options.local.scheme.c_str(), &Impl::on_scheme_request, this,
                                         nullptr);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(&Impl::on_automation_started), this);
  }

  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    signal_sources.push_back(g_unix_signal_add(
        sig,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<Impl*>(data);
          if (!self->events || self->events->on_exit_requested(0)) self->platform->quit(0);
          return G_SOURCE_CONTINUE;
        },
        this));
  }
  system_theme = std::make_unique<SystemTheme>([this] { on_system_theme_changed(); });
  apply_app_theme();
  load_icons();
}

void GtkPlatform::Impl::stop() {
  for (guint id : signal_sources) g_source_remove(id);
  signal_sources.clear();
  system_theme.reset();
  remove_trays();
  while (!windows.empty()) destroy(windows.begin()->first);
  for (GtkWidget* w : automation_windows) gtk_widget_destroy(w);
  automation_windows.clear();
  if (context) g_object_unref(context);
  context = nullptr;
}

void GtkPlatform::Impl::on_system_theme_changed() {
  apply_app_theme();
  if (!events) return;
  const Theme theme = system_theme->current();
  std::vector<std::string> labels;
  for (const auto& [label, _] : windows) labels.push_back(label);
  for (const auto& label : labels) events->on_theme_changed(label, theme);
}

// GTK 3 has one theme per process: dialogs and menus follow the application's choice.
void GtkPlatform::Impl::apply_app_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  const Theme theme = app_theme.value_or(system_theme->current());
  g_object_set(settings, "gtk-application-prefer-dark-theme", theme == Theme::Dark, nullptr);
}

void GtkPlatform::Impl::load_icons() {
  GList* pixbufs = nullptr;
  GdkPixbuf* largest = nullptr;
  for (const std::string_view png : options.icons) {
    GInputStream* stream = g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
    g_object_unref(stream);
    if (!pixbuf) continue;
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
      image.rgba.insert(image.rgba.end(), pixels + y * stride, pixels + y * stride + image.width * 4);
    }
    icon = std::move(image);
    g_object_unref(rgba);
    gtk_window_set_default_icon_list(pixbufs);
  }
  g_list_free_full(pixbufs, g_object_unref);
}

NativeWindow* GtkPlatform::Impl::find(const std::string& label) const {
  const auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

bool GtkPlatform::Impl::destroy(const std::string& label) {
  NativeWindow* w = find(label);
  if (!w) return false;
  gtk_widget_destroy(w->window);  // the destroy handler forgets it
  return true;
}

void GtkPlatform::Impl::forget(NativeWindow* w) {
  const std::string label = w->label;
  g_signal_handlers_disconnect_by_data(w->view, w);
  g_signal_handlers_disconnect_by_data(w->window, w);
  if (anchor == w->view) anchor = nullptr;
  windows.erase(label);
  if (events) events->on_destroyed(label);
}

// --- command channel -------------------------------------------------------------------

gboolean GtkPlatform::Impl::on_user_message(WebKitWebView*, WebKitUserMessage* message, NativeWindow* w) {
  if (std::strcmp(webkit_user_message_get_name(message), kInvoke) != 0) return FALSE;
  Impl* self = w->impl;
  GVariant* params = webkit_user_message_get_parameters(message);
  auto reply = [message](const Reply& r) {
    const std::string body = r.value.dump(-1, ' ', false, Json::error_handler_t::replace);
    webkit_user_message_send_reply(message,
                                   webkit_user_message_new(kReply, g_variant_new("(bs)", r.ok, body.c_str())));
    g_object_unref(message);
  };
  g_object_ref(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(sbs)")) || !self->events) {
    reply(Reply::error("malformed message"));
    return TRUE;
  }
  const char* uri = nullptr;
  gboolean main_frame = FALSE;
  const char* text = nullptr;
  g_variant_get(params, "(&sb&s)", &uri, &main_frame, &text);
  Caller caller{w->label, w->label, uri, main_frame != FALSE, false};
  self->events->on_message(caller, text, [reply](Reply r) {
    if (on_main_thread()) {
      reply(r);
    } else {
      post_to_main([reply, r = std::move(r)] { reply(r); });
    }
  });
  return TRUE;
}

// --- custom scheme ---------------------------------------------------------------------

void GtkPlatform::Impl::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<Impl*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  auto fail = [&](int code, const char* why) {
    GError* error = g_error_new(WEBKIT_NETWORK_ERROR, code == 404 ? WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST
                                                                  : WEBKIT_NETWORK_ERROR_FAILED, "%s", why);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  };
  if (!uri || g_strcmp0(g_uri_get_host(uri), self->options.local.host.c_str()) != 0 || g_uri_get_port(uri) != -1) {
    fail(404, "no such page");
  } else if (method && std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
    // Pages are files; nothing here takes a request body.
    fail(405, "method not allowed");
  } else if (!self->options.assets) {
    fail(404, "no pages are embedded");
  } else {
    AssetResponse response = self->options.assets->serve(g_uri_get_path(uri));
    auto* body = new std::string(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(r, static_cast<guint>(response.status), nullptr);
    webkit_uri_scheme_response_set_content_type(r, std::string(response.mime).c_str());
    webkit_uri_scheme_request_finish_with_response(request, r);
    g_object_unref(r);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }
  if (uri) g_uri_unref(uri);
}

// --- automation ------------------------------------------------------------------------

void GtkPlatform::Impl::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, Impl* self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->options.automation_name.c_str());
  guint64 v[3] = {0, 0, 0};
  gchar** parts = g_strsplit(self->options.version.c_str(), ".", 3);
  for (int i = 0; i < 3 && parts[i]; ++i) v[i] = g_ascii_strtoull(parts[i], nullptr, 10);
  g_strfreev(parts);
  webkit_application_info_set_version(info, v[0], v[1], v[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&Impl::on_automation_create_view), self);
}

WebKitWebView* GtkPlatform::Impl::on_automation_create_view(WebKitAutomationSession*, Impl* self) {
  // The driver's own first view: kept hidden, outside the labelled windows.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", self->context, "is-controlled-by-automation", TRUE, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  self->automation_windows.push_back(window);
  return view;
}

}  // namespace shell
