// Runs inside every web process. It gives each frame's document a postMessage function that
// carries the call to the native side together with the calling document's own origin and
// address and whether its frame is the top frame: facts a page cannot forge. They are read in
// a script world of our own, where no page script runs, and only while the document that got
// the function is the one its frame shows: a frame's address can already be the next page's
// while the old document still runs.

#include <fontconfig/fontconfig.h>
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <utility>

namespace {

constexpr const char* kInvoke = "shell:invoke";
constexpr gsize kMaxMessage = 64u << 20;
// Calls of one page not yet answered; beyond, refused here without troubling the application.
constexpr unsigned kMaxInFlight = 256;
// And their text: the application reads messages in turn, so what one page has waiting delays
// every other page's calls. Once this much waits the next call is refused; below it, a message of
// any allowed size still goes, so a large save is not refused for a question left open.
constexpr gsize kMaxBytesInFlight = 4u << 20;

struct FrameBinding {
  WebKitFrame* frame;  // referenced: the binding may outlive the document
  guint64 page_id;
};

struct PendingCall {
  JSCValue* callback;  // referenced, may be null
  JSCContext* context;
  guint64 page_id;
  gsize bytes;
  bool main_frame;
  std::string origin, url;  // of the calling document
  std::string refusal;      // the answer already known, given here instead of asking
};

// What the application refused for good: the page's calls from a frame of that kind, by a
// document of that origin and address. Later such calls get the same answer from here, so a
// page granted nothing cannot keep the application busy and delay every other page's calls.
struct Refused {
  bool main_frame;
  std::string origin, url, reply;
};

struct InFlight {
  unsigned calls = 0;
  gsize bytes = 0;
};

WebKitWebExtension* g_extension = nullptr;
WebKitScriptWorld* g_own_world = nullptr;         // where the caller's origin is read
std::map<guint64, InFlight> g_in_flight;          // by page
std::map<guint64, std::list<Refused>> g_refused;  // by page
// Per page, the latest; a page that goes on changing its address is only asked again.
constexpr std::size_t kMaxRefusedPerPage = 16;
constexpr const char* kPageRefusals = "shell-refusals";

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
  // Its refusals go with it.
  g_object_set_data_full(G_OBJECT(page), kPageRefusals, new guint64(webkit_web_page_get_id(page)), [](gpointer id) {
    g_refused.erase(*static_cast<guint64*>(id));
    delete static_cast<guint64*>(id);
  });
  if (!g_user_agents.empty()) g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

char* user_agent_getter(gpointer data) {
  return g_strdup(static_cast<const char*>(data));
}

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

void settle(PendingCall* call) {
  if (auto it = g_in_flight.find(call->page_id); it != g_in_flight.end()) {
    it->second.bytes -= call->bytes;
    if (--it->second.calls == 0) g_in_flight.erase(it);
  }
}

void free_call(PendingCall* call) {
  if (call->callback) g_object_unref(call->callback);
  g_object_unref(call->context);
  delete call;
}

void remember_refusal(const PendingCall& call, const char* reply) {
  if (!webkit_web_extension_get_page(g_extension, call.page_id)) return;  // gone, and its entry with it
  auto& refused = g_refused[call.page_id];
  for (const auto& r : refused) {
    if (r.main_frame == call.main_frame && r.origin == call.origin && r.url == call.url) return;
  }
  if (refused.size() >= kMaxRefusedPerPage) refused.pop_front();
  refused.push_back({call.main_frame, call.origin, call.url, reply});
}

const Refused* known_refusal(guint64 page_id, bool main_frame, const std::string& origin, const std::string& url) {
  const auto page = g_refused.find(page_id);
  if (page == g_refused.end()) return nullptr;
  for (const auto& r : page->second) {
    if (r.main_frame == main_frame && r.origin == origin && r.url == url) return &r;
  }
  return nullptr;
}

// Given on the loop, as a real answer would be: a page answering its refusals with more
// calls stays bounded by what it may have in flight.
gboolean give_known_refusal(gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  settle(call);
  answer(call->callback, false, call->refusal.c_str());
  free_call(call);
  return G_SOURCE_REMOVE;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  // Before the page hears the answer, which may well send the next call.
  settle(call);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (reply) {
    GVariant* params = webkit_user_message_get_parameters(reply);
    gboolean ok = FALSE;
    gboolean for_good = FALSE;
    const char* text = "null";
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(bsb)"))) {
      g_variant_get(params, "(b&sb)", &ok, &text, &for_good);
      if (!ok && for_good) remember_refusal(*call, text);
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
  free_call(call);
}

std::string string_value(JSCValue* value) {
  if (!value || !jsc_value_is_string(value)) return {};
  char* text = jsc_value_to_string(value);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// The frame's document's origin ("null" when opaque) and address, as our own world sees them.
std::pair<std::string, std::string> document_of(WebKitFrame* frame) {
  JSCContext* own = webkit_frame_get_js_context_for_script_world(frame, g_own_world);
  if (!own) return {"null", ""};
  JSCValue* origin = jsc_context_get_value(own, "origin");
  // Read as properties: evaluating a script on every call cost a third of the call's work here.
  JSCValue* document = jsc_context_get_value(own, "document");
  JSCValue* url = jsc_value_is_object(document) ? jsc_value_object_get_property(document, "URL") : nullptr;
  std::pair<std::string, std::string> out{string_value(origin), string_value(url)};
  if (url) g_object_unref(url);
  if (document) g_object_unref(document);
  if (origin) g_object_unref(origin);
  g_object_unref(own);
  if (out.first.empty()) out.first = "null";
  return out;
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
  if (!page) return fail("this document is no longer shown");
  // The function belongs to one document; called after its frame moved on to another (by a
  // window that kept it), it speaks for nobody.
  JSCContext* shown = webkit_frame_get_js_context(binding->frame);
  const bool current = shown == jsc_value_get_context(message);
  if (shown) g_object_unref(shown);
  if (!current) return fail("this document is no longer shown");
  InFlight& waiting = g_in_flight[binding->page_id];
  if (waiting.calls >= kMaxInFlight || waiting.bytes >= kMaxBytesInFlight)
    return fail("too many calls are waiting for an answer");
  auto [origin, url] = document_of(binding->frame);
  JSCContext* context = jsc_value_get_context(message);
  const bool main_frame = webkit_frame_is_main_frame(binding->frame);
  if (const Refused* refused = known_refusal(binding->page_id, main_frame, origin, url)) {
    ++waiting.calls;
    auto* call = new PendingCall{
        cb, JSC_CONTEXT(g_object_ref(context)), binding->page_id, 0, main_frame, {}, {}, refused->reply};
    g_idle_add(give_known_refusal, call);
    return;
  }

  // With its length: a NUL in the text is the application's to refuse, not an end.
  GBytes* text = jsc_value_to_string_as_bytes(message);
  if (!text) return fail("a message must be a string");
  const gsize size = g_bytes_get_size(text);
  if (size > kMaxMessage) {
    g_bytes_unref(text);
    return fail("the message is too large");
  }
  GVariant* body = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, text, TRUE);
  g_bytes_unref(text);
  GVariant* params = g_variant_new("(ssb@ay)", origin.c_str(), url.c_str(), main_frame, body);
  ++waiting.calls;
  waiting.bytes += size;
  auto* call = new PendingCall{
      cb, JSC_CONTEXT(g_object_ref(context)), binding->page_id, size, main_frame, std::move(origin), std::move(url),
      {}};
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

// JavaScriptCore collects once a heap has grown past its live size by a factor it sizes for a
// browser tab: on a machine with 16 GB or more up to four times, and more again while
// collections come often; twice below that. Pages that stay open all day, some of them updated
// ten times a second, would pile up hundreds of megabytes of garbage between collections. So
// every machine gets the smaller machines' policy, with its factor made `1 + growth`. Heaps
// below the engine's floor (32 MB) are not touched by this.
void limit_script_heap_growth(double growth) {
  // The name changed between versions.
  if (!jsc_options_set_uint("aggressiveHeapThresholdInMB", G_MAXUINT) &&
      !jsc_options_set_uint("heapGrowthFunctionThresholdInMB", G_MAXUINT)) {
    std::fprintf(stderr, "shell: this JavaScriptCore sizes its heaps by the machine's memory alone\n");
  }
  const std::pair<const char*, double> factors[] = {{"smallHeapGrowthFactor", 1 + growth},
                                                    {"mediumHeapGrowthFactor", std::min(1.5, 1 + growth)}};
  for (const auto& [name, value] : factors) {
    if (!jsc_options_set_double(name, value)) {
      std::fprintf(stderr, "shell: this JavaScriptCore has no option %s; its heaps grow as it chooses\n", name);
    }
  }
}

// The engine compiles a function to machine code once it has run some hundreds of times, and
// keeps that code for each page apart: every page that starts compiles React's rendering, say,
// for itself, and keeps it while it sits hidden. Counting `delay` times as far leaves the code of
// the start interpreted, and what keeps running hot (a page in use) is compiled a little later.
void delay_script_compilation(double delay) {
  for (const char* name : {"thresholdForJITAfterWarmUp", "thresholdForJITSoon"}) {
    // Signed counts: the unsigned accessors read them as 0, and 0 compiles everything at once.
    gint count = 0;
    if (!jsc_options_get_int(name, &count) || count <= 0 ||
        !jsc_options_set_int(name, static_cast<gint>(std::min(count * delay, double{G_MAXINT})))) {
      std::fprintf(stderr, "shell: this JavaScriptCore has no option %s; it compiles scripts as it chooses\n", name);
    }
  }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
  g_extension = extension;
  auto* variant = const_cast<GVariant*>(data);
  if (variant && g_variant_is_of_type(variant, G_VARIANT_TYPE("(a{ss}asmdmd)"))) {
    GVariantIter* agents = nullptr;
    GVariantIter* fonts = nullptr;
    gboolean limit_growth = FALSE;
    double growth = 0;
    gboolean delay_compilation = FALSE;
    double delay = 0;
    g_variant_get(variant, "(a{ss}asmdmd)", &agents, &fonts, &limit_growth, &growth, &delay_compilation, &delay);
    // Before the process's script engine starts (a script world starts it): a change after
    // that would crash the process.
    if (limit_growth) limit_script_heap_growth(growth);
    if (delay_compilation) delay_script_compilation(delay);
    const char* key = nullptr;
    const char* value = nullptr;
    while (g_variant_iter_next(agents, "{&s&s}", &key, &value)) g_user_agents.emplace(key, value);
    // Before any page lays out text: pages name these with local() and get the one copy the
    // font cache shares between documents, instead of a web font decoded for each page.
    const char* font = nullptr;
    while (g_variant_iter_next(fonts, "&s", &font)) {
      if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(font))) {
        std::fprintf(stderr, "shell: the font %s cannot be read; pages load their own\n", font);
      }
    }
    g_variant_iter_free(agents);
    g_variant_iter_free(fonts);
  }
  g_own_world = webkit_script_world_new();
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
