/*
 * Lets a WebDriver client drive the views of the backend's WebKit context. Enabling it connects a
 * handler for the start of a session, which names the application and connects a second one that
 * makes the view a session asks for. Both handlers hold a plain pointer to the backend, so it must
 * outlive them.
 */
#include "automation.h"

#include "backend.h"

namespace shell {

namespace {

WebKitWebView* on_create_view(WebKitAutomationSession*, GtkBackend* self) {
  // The driver's own first view: kept hidden, outside the labelled windows.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", self->context, "is-controlled-by-automation", TRUE, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  self->automation_windows.push_back(window);
  return view;
}

void on_started(WebKitWebContext*, WebKitAutomationSession* session, GtkBackend* self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->options.automation_name.c_str());
  guint64 v[3] = {0, 0, 0};
  gchar** parts = g_strsplit(self->options.version.c_str(), ".", 3);
  // Missing parts stay 0 and a part is read up to its first non-digit: "2.5" gives 2, 5, 0 and
  // "1.2.3-rc" gives 1, 2, 3.
  for (int i = 0; i < 3 && parts[i]; ++i) v[i] = g_ascii_strtoull(parts[i], nullptr, 10);
  g_strfreev(parts);
  webkit_application_info_set_version(info, v[0], v[1], v[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_view), self);
}

}  // namespace

void enable_automation(GtkBackend& backend) {
  webkit_web_context_set_automation_allowed(backend.context, TRUE);
  g_signal_connect(backend.context, "automation-started", G_CALLBACK(on_started), &backend);
}

}  // namespace shell
