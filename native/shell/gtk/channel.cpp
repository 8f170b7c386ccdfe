/*
 * Carries calls from a view's pages to the backend's events and the answers back. An invoke
 * message is checked, unpacked into a caller and a text, and passed on with a callback that
 * replies to that same message. The callback may run on another thread; the reply is then posted
 * to the event loop.
 */
#include "channel.h"

#include <cstring>
#include <string>
#include <utility>

#include "backend.h"
#include "shell/json.h"

namespace shell {

namespace {

// The names the web-process extension uses.
constexpr const char* kInvoke = "shell:invoke";
constexpr const char* kReply = "shell:reply";

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, NativeWindow* w) {
  if (std::strcmp(webkit_user_message_get_name(message), kInvoke) != 0) return FALSE;
  GtkBackend* self = w->impl;
  GVariant* params = webkit_user_message_get_parameters(message);
  auto reply = [message](const Reply& r) {
    // Invalid UTF-8 is replaced here; a strict dump would throw.
    const std::string body = r.value.dump(-1, ' ', false, Json::error_handler_t::replace);
    webkit_user_message_send_reply(
        message, webkit_user_message_new(kReply, g_variant_new("(bsb)", r.ok, body.c_str(), r.whole_document)));
    g_object_unref(message);
  };
  // The answer may come after this handler has returned, so the message is kept alive by a
  // reference that `reply` drops: it must run exactly once.
  g_object_ref(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ssbay)")) || !self->events) {
    reply(Reply::error("malformed message"));
    return TRUE;
  }
  const char* origin = nullptr;
  const char* uri = nullptr;
  gboolean main_frame = FALSE;
  GVariant* body = nullptr;
  g_variant_get(params, "(&s&sb@ay)", &origin, &uri, &main_frame, &body);
  gsize length = 0;
  const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(body, &length, 1));
  std::string text(bytes ? bytes : "", length);
  g_variant_unref(body);
  Caller caller{w->label, w->label, uri, main_frame != FALSE, false, origin};
  self->events->on_message(caller, std::move(text), [reply](Reply r) {
    if (on_main_thread()) {
      reply(r);
    } else {
      post_to_main([reply, r = std::move(r)] { reply(r); });
    }
  });
  return TRUE;
}

}  // namespace

void connect_command_channel(NativeWindow* window) {
  g_signal_connect(window->view, "user-message-received", G_CALLBACK(on_user_message), window);
}

}  // namespace shell
