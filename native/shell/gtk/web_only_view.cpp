// A view that shows pages from elsewhere and must keep them in its window: it follows links
// to http and https addresses only, and a new window a page asks for (a link with a target,
// window.open) becomes a navigation of the view itself when the user asked for it, or nothing.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

#include "backend.h"

namespace shell {

namespace {

bool scheme_is(const char* uri, const char* scheme) {
  char* found = uri ? g_uri_parse_scheme(uri) : nullptr;
  const bool same = found && g_ascii_strcasecmp(found, scheme) == 0;
  g_free(found);
  return same;
}

bool on_the_web(const char* uri) {
  return scheme_is(uri, "http") || scheme_is(uri, "https");
}

// Addresses a page makes of its own content (a blank frame, inline data, its own blobs):
// they reach nothing outside the page.
bool of_the_page(const char* uri) {
  return scheme_is(uri, "about") || scheme_is(uri, "data") || scheme_is(uri, "blob");
}

const char* request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          NativeWindow* w) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = request_uri(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (on_the_web(uri) || of_the_page(uri)) return FALSE;
    std::fprintf(stderr, "shell: window %s does not go to %s\n", w->label.c_str(), uri ? uri : "(no address)");
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // A link with a target or window.open: the page the user asked for opens here instead.
  if (on_the_web(uri) && webkit_navigation_action_is_user_gesture(action)) {
    webkit_web_view_load_request(view, webkit_navigation_action_get_request(action));
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open asks for no policy decision, only for a view: the page the user asked for opens
// here, and no view is given.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, NativeWindow*) {
  if (on_the_web(request_uri(action)) && webkit_navigation_action_is_user_gesture(action)) {
    webkit_web_view_load_request(view, webkit_navigation_action_get_request(action));
  }
  return nullptr;
}

}  // namespace

void keep_view_on_the_web(NativeWindow* window) {
  g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), window);
  g_signal_connect(window->view, "create", G_CALLBACK(on_create), window);
}

}  // namespace shell
