/* The baseline: the least a WebKitGTK window with a native message handler needs.
 *
 *   bare [--views N] [--title T] [--automation] [--loop N [--rounds R]] [--dir D [--page P]]
 *
 * --views N     N views in N windows (only the first shown), all in one web process
 *               through related-view, as the program shares one for its own pages.
 * --dir D       serve the files of folder D instead of the built-in page (index.html for a
 *               path that names no file, as the program serves its pages).
 * --page P      with --dir, the path every view loads (default /).
 * --automation  allow WebKitWebDriver (application name "bare-webkit").
 * --loop N      the page times rounds of N awaited round trips itself (one round unmeasured,
 * --rounds R    then R) and prints them as "=> roundtrip: [...]" on stdout, to compare with
 *               the same loop started through WebDriver.
 *
 * The page comes from the custom scheme bare://localhost/, and the handler "bench" answers
 * each message with false, as a cheap native command does.
 */

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html><head><meta charset=utf-8><title>bare</title></head>"
    "<body><p>bare WebKitGTK page</p><script>\n"
    "const q = new URLSearchParams(location.search);\n"
    "const loops = Number(q.get('loop') || 0), rounds = Number(q.get('rounds') || 1);\n"
    "async function round(n) {\n"
    "  const h = window.webkit.messageHandlers.bench;\n"
    "  let v;\n"
    "  const t0 = performance.now();\n"
    "  for (let i = 0; i < n; i++) v = await h.postMessage(0);\n"
    "  return {n, total_ms: performance.now() - t0, value: v};\n"
    "}\n"
    "async function run() {\n"
    "  await round(loops);\n"
    "  const results = [];\n"
    "  for (let r = 0; r < rounds; r++) results.push(await round(loops));\n"
    "  window.webkit.messageHandlers.bench.postMessage({result: results});\n"
    "}\n"
    "if (loops > 0) addEventListener('load', () => setTimeout(run, 500));\n"
    "</script></body></html>\n";

static gboolean automation = FALSE;
static GtkWidget* first_window = NULL;
static const char* serve_dir = NULL;

static void finish_with(WebKitURISchemeRequest* request, GBytes* body, const char* mime) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  webkit_uri_scheme_request_finish(request, stream, (gint64)g_bytes_get_size(body), mime);
  g_object_unref(stream);
}

/* A file of serve_dir by the request's path; a path with no such file gets index.html. */
static void serve_file(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  char** parts = g_strsplit(path ? path : "", "/", -1);
  gboolean inside = TRUE;
  for (char** p = parts; *p; ++p) {
    if (strcmp(*p, "..") == 0) inside = FALSE;
  }
  g_strfreev(parts);
  char* file = inside ? g_build_filename(serve_dir, path, NULL) : NULL;
  if (!file || !g_file_test(file, G_FILE_TEST_IS_REGULAR)) {
    g_free(file);
    file = g_build_filename(serve_dir, "index.html", NULL);
  }
  char* data = NULL;
  gsize size = 0;
  GError* error = NULL;
  if (!g_file_get_contents(file, &data, &size, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(file);
    return;
  }
  /* By name, as a server would; the few types a built page holds. */
  const char* mime = g_str_has_suffix(file, ".html")    ? "text/html"
                     : g_str_has_suffix(file, ".js")    ? "text/javascript"
                     : g_str_has_suffix(file, ".css")   ? "text/css"
                     : g_str_has_suffix(file, ".woff2") ? "font/woff2"
                     : g_str_has_suffix(file, ".svg")   ? "image/svg+xml"
                     : g_str_has_suffix(file, ".png")   ? "image/png"
                                                        : "application/octet-stream";
  GBytes* body = g_bytes_new_take(data, size);
  finish_with(request, body, mime);
  g_bytes_unref(body);
  g_free(file);
}

static void on_scheme(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  if (serve_dir) {
    serve_file(request);
    return;
  }
  GBytes* body = g_bytes_new_static(kPage, sizeof kPage - 1);
  finish_with(request, body, "text/html");
  g_bytes_unref(body);
}

static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  (void)manager;
  (void)data;
  if (jsc_value_is_object(value) && jsc_value_object_has_property(value, "result")) {
    JSCValue* result = jsc_value_object_get_property(value, "result");
    char* json = jsc_value_to_json(result, 0);
    printf("=> roundtrip: %s\n", json);
    fflush(stdout);
    g_free(json);
    g_object_unref(result);
  }
  JSCValue* answer = jsc_value_new_boolean(jsc_value_get_context(value), FALSE);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  (void)view;
  (void)data;
  /* Said aloud: a run without its web process would weigh too little. */
  fprintf(stderr, "bare: web process ended (%s)\n",
          reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
          : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit"
                                                              : "terminated by the API");
}

static WebKitWebView* new_view(WebKitWebContext* context, WebKitWebView* related) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", NULL);
  WebKitWebView* view;
  if (related) {
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                        content, NULL));
  } else {
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                        "is-controlled-by-automation", automation, NULL));
  }
  g_object_unref(content);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), NULL);
  return view;
}

static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer context) {
  (void)session;
  /* The driver's own first view: kept hidden, as the program keeps it. */
  WebKitWebView* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", TRUE, NULL));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  return view;
}

static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer data) {
  (void)data;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bare-webkit");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), context);
}

static gboolean on_signal(gpointer data) {
  (void)data;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  int views = 1;
  int loop = 0;
  int rounds = 1;
  const char* title = "bare-webkit";
  const char* page = "/";
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--views") == 0 && i + 1 < argc) {
      views = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
      title = argv[++i];
    } else if (strcmp(argv[i], "--loop") == 0 && i + 1 < argc) {
      loop = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      serve_dir = argv[++i];
    } else if (strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
      page = argv[++i];
    } else if (strcmp(argv[i], "--automation") == 0) {
      automation = TRUE;
    } else {
      fprintf(stderr,
              "usage: bare [--views N] [--title T] [--automation] [--loop N [--rounds R]] [--dir D [--page P]]\n");
      return 2;
    }
  }
  if (views < 1) views = 1;
  gtk_init(&argc, &argv);
  g_unix_signal_add(SIGTERM, on_signal, NULL);
  g_unix_signal_add(SIGINT, on_signal, NULL);

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", on_scheme, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bare");
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);
  }

  if (page[0] != '/') {
    fprintf(stderr, "bare: --page must start with /\n");
    return 2;
  }
  char* uri = serve_dir ? g_strconcat("bare://localhost", page, NULL)
                        : g_strdup_printf("bare://localhost/?loop=%d&rounds=%d", loop, rounds);
  WebKitWebView* anchor = NULL;
  for (int i = 0; i < views; ++i) {
    WebKitWebView* view = new_view(context, anchor);
    if (!anchor) anchor = view;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 790, 407);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    webkit_web_view_load_uri(view, i == 0 || serve_dir ? uri : "bare://localhost/");
    if (i == 0) {
      first_window = window;
      g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    }
  }
  gtk_widget_show(first_window);
  gtk_main();
  g_free(uri);
  return 0;
}
