// The local scheme: GET and HEAD of the embedded pages on one host, nothing else.

#include "scheme.h"

#include <cstring>
#include <string>

#include "backend.h"

namespace shell {

namespace {

// Ends the request with a network error, not with an HTTP response: `code` only picks the error
// kind, so 404 becomes "file does not exist" and 405 a general failure. The page sees neither
// number.
void fail(WebKitURISchemeRequest* request, int code, const char* why) {
  GError* error =
      g_error_new(WEBKIT_NETWORK_ERROR,
                  code == 404 ? WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST : WEBKIT_NETWORK_ERROR_FAILED, "%s", why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string address = webkit_uri_scheme_request_get_uri(request);
  // The host as written, not as decoded or lower-cased: another spelling is another origin.
  const std::string origin = self->options.local.origin();
  const bool ours = address.starts_with(origin) &&
                    (address.size() == origin.size() || std::strchr("/?#", address[origin.size()]) != nullptr);
  // Stays null for a foreign or malformed address, and both end in the 404 below.
  GUri* uri = ours ? g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (!uri || g_strcmp0(g_uri_get_host(uri), self->options.local.host.c_str()) != 0 || g_uri_get_port(uri) != -1) {
    fail(request, 404, "no such page");
  } else if (method && std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
    // Pages are files; nothing here takes a request body.
    fail(request, 405, "method not allowed");
  } else if (!self->options.assets) {
    fail(request, 404, "no pages are embedded");
  } else {
    // The path comes without query or fragment and already percent-decoded, so `/a%20b?x=1` is
    // looked up as `/a b`.
    AssetResponse response = self->options.assets->serve(g_uri_get_path(uri));
    // The body moves to the heap because WebKit may read the stream after this handler has
    // returned. `bytes` borrows its memory and deletes the string when the last reference goes.
    auto* body = new std::string(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(r, static_cast<guint>(response.status), nullptr);
    // The temporary string gives a terminated copy that lives until the call returns.
    webkit_uri_scheme_response_set_content_type(r, std::string(response.mime).c_str());
    webkit_uri_scheme_request_finish_with_response(request, r);
    // Drops our references only: the request keeps what it still needs of the response, stream and
    // bytes.
    g_object_unref(r);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }
  if (uri) g_uri_unref(uri);
}

}  // namespace

// The handler keeps a plain pointer to `backend`, which must therefore outlive the requests of its
// web context.
void register_local_scheme(GtkBackend& backend) {
  const char* scheme = backend.options.local.scheme.c_str();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(backend.context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  webkit_web_context_register_uri_scheme(backend.context, scheme, &on_scheme_request, &backend, nullptr);
}

}  // namespace shell
