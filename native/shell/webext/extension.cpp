// Runs inside every web process. It gives each frame's document a postMessage function that
// carries the call to the native side together with that frame's address and whether it is
// the top frame: facts a page cannot forge, since a foreign frame only reaches its own copy.

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr const char* kInvoke = "shell:invoke";
constexpr gsize kMaxMessage = 64u << 20;

struct FrameBinding {
  WebKitFrame* frame;  // referenced: the binding may outlive the document
  guint64 page_id;
};

struct PendingCall {
  JSCValue* callback;  // referenced, may be null
  JSCContext* context;
};

WebKitWebExtension* g_extension = nullptr;

// User agents WebKit's settings refuse (a comma in a product token, say): the UI process sets
// a near form and hands us the exact text, which requests and scripts get instead.
std::map<std::string, std::string> g_user_agents;
constexpr const char* kPageUserAgent = "shell-user-agent";

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  if (!headers) return FALSE;
  const char* agent = soup_message_headers_get_one(headers, "User-Agent");
  if (!agent) return FALSE;
  const auto exact = g_user_agents.find(agent);
  if (exact == g_user_agents.end()) return FALSE;
  soup_message_headers_replace(headers, "User-Agent", exact->second.c_str());
  g_object_set_data_full(G_OBJECT(page), kPageUserAgent, g_strdup(exact->second.c_str()), g_free);
  return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  if (!g_user_agents.empty()) g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

char* user_agent_getter(gpointer data) { return g_strdup(static_cast<const char*>(data)); }

// Before the document's own scripts: navigator.userAgent agrees with the request header.
void define_user_agent(JSCContext* context, const char* agent) {
  JSCValue* navigator = jsc_context_get_value(context, "Navigator");
  JSCValue* prototype =
      jsc_value_is_object(navigator) ? jsc_value_object_get_property(navigator, "prototype") : nullptr;
  if (prototype && jsc_value_is_object(prototype)) {
    jsc_value_object_define_property_accessor(prototype, "userAgent", JSC_VALUE_PROPERTY_CONFIGURABLE, G_TYPE_STRING,
                                              G_CALLBACK(user_agent_getter), nullptr, g_strdup(agent), g_free);
  }
  if (prototype) g_object_unref(prototype);
  g_object_unref(navigator);
}

void answer(JSCValue* callback, bool ok, const char* text) {
  if (!callback || !jsc_value_is_function(callback)) return;
  JSCValue* result = jsc_value_function_call(callback, G_TYPE_BOOLEAN, ok, G_TYPE_STRING, text, G_TYPE_NONE);
  if (result) g_object_unref(result);
}

std::string json_text(const char* text) {
  // The reply is JSON; a failure of our own is sent as a JSON string.
  std::string out = "\"";
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      g_snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (reply) {
    GVariant* params = webkit_user_message_get_parameters(reply);
    gboolean ok = FALSE;
    const char* text = "null";
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(bs)"))) {
      g_variant_get(params, "(b&s)", &ok, &text);
      answer(call->callback, ok, text);
    } else {
      answer(call->callback, false, json_text("the application sent a malformed answer").c_str());
    }
    g_object_unref(reply);
  } else {
    const std::string message = std::string("the application did not answer: ") + (error ? error->message : "");
    answer(call->callback, false, json_text(message.c_str()).c_str());
  }
  g_clear_error(&error);
  if (call->callback) g_object_unref(call->callback);
  g_object_unref(call->context);
  delete call;
}

void post_message(JSCValue* message, JSCValue* callback, gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  JSCValue* cb = callback && jsc_value_is_function(callback) ? JSC_VALUE(g_object_ref(callback)) : nullptr;
  auto fail = [&](const char* why) {
    answer(cb, false, json_text(why).c_str());
    if (cb) g_object_unref(cb);
  };
  if (!message || !jsc_value_is_string(message)) return fail("a message must be a string");
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, binding->page_id);
  const char* uri = webkit_frame_get_uri(binding->frame);
  if (!page || !uri) return fail("this document is no longer shown");

  char* text = jsc_value_to_string(message);
  const gsize length = strlen(text);
  if (length > kMaxMessage) {
    g_free(text);
    return fail("the message is too large");
  }
  GVariant* params = g_variant_new("(sbs)", uri, webkit_frame_is_main_frame(binding->frame), text);
  g_free(text);
  auto* call = new PendingCall{cb, JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kInvoke, params), nullptr, on_reply, call);
}

void free_binding(gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  g_object_unref(binding->frame);
  delete binding;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* binding = new FrameBinding{WEBKIT_FRAME(g_object_ref(frame)), webkit_web_page_get_id(page)};
  JSCValue* fn = jsc_value_new_function(context, "postMessage", G_CALLBACK(post_message), binding, free_binding,
                                        G_TYPE_NONE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* ipc = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_define_property_data(ipc, "postMessage", JSC_VALUE_PROPERTY_CONFIGURABLE, fn);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, "__SHELL_IPC__", JSC_VALUE_PROPERTY_CONFIGURABLE, ipc);
  g_object_unref(global);
  g_object_unref(ipc);
  g_object_unref(fn);
  if (const auto* agent = static_cast<const char*>(g_object_get_data(G_OBJECT(page), kPageUserAgent))) {
    define_user_agent(context, agent);
  }
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                              const GVariant* data) {
  g_extension = extension;
  auto* variant = const_cast<GVariant*>(data);
  if (variant && g_variant_is_of_type(variant, G_VARIANT_TYPE("a{ss}"))) {
    GVariantIter iter;
    const char* key = nullptr;
    const char* value = nullptr;
    g_variant_iter_init(&iter, variant);
    while (g_variant_iter_next(&iter, "{&s&s}", &key, &value)) g_user_agents.emplace(key, value);
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
