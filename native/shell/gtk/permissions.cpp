// Device permissions of a view: WebKit refuses what nobody answers, so every request and
// state query goes to the application, named by the window and the asking document's origin.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "backend.h"

namespace shell {

namespace {

// Gives an empty string both for no origin and for one that has no text form. WebKit hands over a
// newly allocated string, freed here after the copy.
std::string origin_text(WebKitSecurityOrigin* origin) {
  if (!origin) return {};
  gchar* text = webkit_security_origin_to_string(origin);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// The origin of the document the view now shows, taken when it commits: a navigation that
// has only started leaves the asking document in place.
void on_commit(WebKitWebView* view, WebKitLoadEvent event, NativeWindow* w) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  WebKitSecurityOrigin* origin = uri ? webkit_security_origin_new_for_uri(uri) : nullptr;
  // Without a URI the origin is null and the saved text becomes empty, so the previous document's
  // origin does not linger.
  w->document_origin = origin_text(origin);
  if (origin) webkit_security_origin_unref(origin);
}

// The result has at least one kind. One media request can ask for several devices at once: a call
// with sound and picture gives Microphone and Camera, and a single answer covers both.
std::vector<PermissionKind> kinds_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    std::vector<PermissionKind> kinds;
    if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(PermissionKind::Microphone);
    if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(PermissionKind::Camera);
    if (webkit_user_media_permission_is_for_display_device(media)) kinds.push_back(PermissionKind::Display);
    if (kinds.empty()) kinds.push_back(PermissionKind::Other);
    return kinds;
  }
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return {PermissionKind::DeviceInfo};
  return {PermissionKind::Other};
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, NativeWindow* w) {
  PlatformEvents* events = w->impl->events;
  if (!events) return FALSE;  // WebKit's own answer: refused
  PermissionRequest asked{w->label, w->document_origin, kinds_of(request)};
  // The answer may come long after this handler returns, so the request is kept alive by a
  // reference of our own. The callback gives it back, which means it must run once for each
  // request.
  g_object_ref(request);
  events->on_permission_request(asked, PermissionAnswer(
                                           [request](bool allow) {
                                             if (allow) {
                                               webkit_permission_request_allow(request);
                                             } else {
                                               webkit_permission_request_deny(request);
                                             }
                                             g_object_unref(request);
                                           },
                                           false));
  // TRUE tells WebKit that the request is taken care of, so its default handler does not answer
  // first.
  return TRUE;
}

#if WEBKIT_CHECK_VERSION(2, 40, 0)
// Query names are plain text from WebKit; a missing or unlisted name becomes Other.
PermissionKind query_kind(const char* name) {
  const std::string n = name ? name : "";
  if (n == "microphone") return PermissionKind::Microphone;
  if (n == "camera") return PermissionKind::Camera;
  return PermissionKind::Other;
}

WebKitPermissionState to_webkit(PermissionState state) {
  switch (state) {
    case PermissionState::Granted:
      return WEBKIT_PERMISSION_STATE_GRANTED;
    case PermissionState::Prompt:
      return WEBKIT_PERMISSION_STATE_PROMPT;
    case PermissionState::Denied:
      break;
  }
  // Denied ends here, and so would a value outside the enumerators, so nothing unexpected is
  // reported as granted.
  return WEBKIT_PERMISSION_STATE_DENIED;
}

gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, NativeWindow* w) {
  PlatformEvents* events = w->impl->events;
  if (!events) return FALSE;
  PermissionRequest asked{w->label,
                          origin_text(webkit_permission_state_query_get_security_origin(query)),
                          {query_kind(webkit_permission_state_query_get_name(query))}};
  // The query is a boxed type with its own reference functions, not a GObject. As with requests,
  // this reference lasts until the callback has finished the query, and finishing must come before
  // the release.
  webkit_permission_state_query_ref(query);
  events->on_permission_query(asked, PermissionStateAnswer(
                                         [query](PermissionState state) {
                                           webkit_permission_state_query_finish(query, to_webkit(state));
                                           webkit_permission_state_query_unref(query);
                                         },
                                         PermissionState::Denied));
  return TRUE;
}
#endif

}  // namespace

// Call once for each view: a second call would connect the handlers again and ask the application
// twice. The handlers keep `w` as a bare pointer, so the window record must outlive the view's
// signals.
void watch_permissions(NativeWindow* w) {
  // Keeps document_origin current for on_permission_request; without it, requests would carry no
  // up-to-date origin.
  g_signal_connect(w->view, "load-changed", G_CALLBACK(on_commit), w);
  g_signal_connect(w->view, "permission-request", G_CALLBACK(on_permission_request), w);
#if WEBKIT_CHECK_VERSION(2, 40, 0)
  g_signal_connect(w->view, "query-permission-state", G_CALLBACK(on_query_permission_state), w);
#endif
}

}  // namespace shell
