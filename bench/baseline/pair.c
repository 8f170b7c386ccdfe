/* The floor of website translation: two web views in undecorated windows of their own, made when
 * a control page asks, and a script-message handler that scrolls the first view whenever the
 * second one's page reports a scroll, the least native code can do for scroll following.
 *
 *   pair --control URL
 *
 * The control page posts to the handler "pair":
 *   {create: {original: URL, translate: URL}}  both windows, placed and shown at once
 *   {relay: true}    the scroll relay into translate's page, then window.__startLoop() there
 *   {destroy: true}  both windows go
 * The relay posts [dx, dy] to the handler "scroll", which runs window.scrollBy(dx, dy) in
 * original. Windows, sizes and places are those the benchmark asks of the program.
 */

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kRelay[] =
    "(function () {\n"
    "  var px = 0, py = 0;\n"
    "  window.addEventListener('scroll', function () {\n"
    "    var x = window.scrollX, y = window.scrollY;\n"
    "    window.webkit.messageHandlers.scroll.postMessage([x - px, y - py]);\n"
    "    px = x;\n"
    "    py = y;\n"
    "  });\n"
    "  if (window.__startLoop) window.__startLoop();\n"
    "})();\n";

static WebKitWebContext* context = NULL;
static GtkWidget* control_window = NULL;
static GtkWidget* windows[2] = {NULL, NULL}; /* original, translate */
static WebKitWebView* views[2] = {NULL, NULL};

static void reply_null(WebKitScriptMessageReply* reply, JSCValue* value) {
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
}

static gboolean on_scroll(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer data) {
  (void)manager;
  (void)data;
  if (views[0] && jsc_value_is_array(value)) {
    JSCValue* x = jsc_value_object_get_property_at_index(value, 0);
    JSCValue* y = jsc_value_object_get_property_at_index(value, 1);
    char script[96];
    g_snprintf(script, sizeof script, "window.scrollBy(%.9g, %.9g)", jsc_value_to_double(x), jsc_value_to_double(y));
    webkit_web_view_evaluate_javascript(views[0], script, -1, NULL, NULL, NULL, NULL, NULL);
    g_object_unref(x);
    g_object_unref(y);
  }
  reply_null(reply, value);
  return TRUE;
}

static WebKitWebView* new_view(const char* handler, GCallback on_message) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (handler) {
    char* signal = g_strconcat("script-message-with-reply-received::", handler, NULL);
    g_signal_connect(content, signal, on_message, NULL);
    g_free(signal);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler, NULL);
  }
  /* No related view: each page of another site has a web process of its own, as in the program. */
  WebKitWebView* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, NULL));
  g_object_unref(content);
  return view;
}

static void destroy_views(void) {
  for (int i = 0; i < 2; ++i) {
    if (windows[i]) gtk_widget_destroy(windows[i]);
    windows[i] = NULL;
    views[i] = NULL;
  }
}

static void create_views(const char* original, const char* translate) {
  destroy_views();
  const char* urls[2] = {original, translate};
  /* The places the benchmark asks of the program: main at the screen's corner plus the offsets. */
  const int x[2] = {8, 618};
  for (int i = 0; i < 2; ++i) {
    views[i] = new_view(i == 1 ? "scroll" : NULL, G_CALLBACK(on_scroll));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* w = GTK_WINDOW(window);
    gtk_window_set_decorated(w, FALSE);
    gtk_window_set_resizable(w, FALSE);
    gtk_window_set_skip_taskbar_hint(w, TRUE);
    gtk_window_set_skip_pager_hint(w, TRUE);
    gtk_window_set_focus_on_map(w, FALSE);
    gtk_window_set_transient_for(w, GTK_WINDOW(control_window));
    gtk_widget_set_size_request(GTK_WIDGET(views[i]), 598, 700);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(views[i]));
    gtk_widget_show(GTK_WIDGET(views[i]));
    gtk_window_move(w, x[i], 50);
    webkit_web_view_load_uri(views[i], urls[i]);
    gtk_widget_show(window);
    windows[i] = window;
  }
}

static char* text_of(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  char* text = jsc_value_is_string(v) ? jsc_value_to_string(v) : NULL;
  g_object_unref(v);
  return text;
}

static gboolean on_control(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  (void)manager;
  (void)data;
  if (jsc_value_is_object(value) && jsc_value_object_has_property(value, "create")) {
    JSCValue* create = jsc_value_object_get_property(value, "create");
    char* original = text_of(create, "original");
    char* translate = text_of(create, "translate");
    if (original && translate) create_views(original, translate);
    g_free(original);
    g_free(translate);
    g_object_unref(create);
  } else if (jsc_value_is_object(value) && jsc_value_object_has_property(value, "relay")) {
    if (views[1]) webkit_web_view_evaluate_javascript(views[1], kRelay, -1, NULL, NULL, NULL, NULL, NULL);
  } else if (jsc_value_is_object(value) && jsc_value_object_has_property(value, "destroy")) {
    destroy_views();
  }
  reply_null(reply, value);
  return TRUE;
}

static gboolean on_signal(gpointer data) {
  (void)data;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  const char* control = NULL;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--control") == 0 && i + 1 < argc) {
      control = argv[++i];
    } else {
      control = NULL;
      break;
    }
  }
  if (!control) {
    fprintf(stderr, "usage: pair --control URL\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  g_unix_signal_add(SIGTERM, on_signal, NULL);
  g_unix_signal_add(SIGINT, on_signal, NULL);
  context = webkit_web_context_new();
  WebKitWebView* view = new_view("pair", G_CALLBACK(on_control));
  control_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(control_window), "pair-webkit");
  gtk_window_set_default_size(GTK_WINDOW(control_window), 1228, 800);
  gtk_container_add(GTK_CONTAINER(control_window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  g_signal_connect(control_window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(view, control);
  gtk_widget_show(control_window);
  gtk_main();
  return 0;
}
