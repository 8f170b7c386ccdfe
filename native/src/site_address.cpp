/*
 * Decides which addresses belong to the hosted site and turns paths and the application's own
 * links into site addresses. Each check parses both the text and web_server_url() and compares
 * their parts, not their prefixes; what does not parse is refused. An accepted address is returned
 * as it was joined, not rebuilt from its parts.
 */
#include "site_address.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "utils.h"

namespace zarevo {

namespace {

struct UriFree {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using Uri = std::unique_ptr<GUri, UriFree>;

Uri parse(std::string_view text) {
  // Blanks and control characters have no place in an address we build.
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f || c == '\\'; })) {
    return nullptr;
  }
  return Uri(g_uri_parse(std::string(text).c_str(), G_URI_FLAGS_NONE, nullptr));
}

std::string lower(const char* text) {
  std::string out = text ? text : "";
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  return out;
}

// Scheme and host compare without regard to case, and user info in `uri` is refused. A port left
// out reads as -1, so it differs from one written out.
bool same_site(GUri* uri, GUri* base, bool with_port) {
  return lower(g_uri_get_scheme(uri)) == lower(g_uri_get_scheme(base)) &&
         lower(g_uri_get_host(uri)) == lower(g_uri_get_host(base)) && !g_uri_get_userinfo(uri) &&
         (!with_port || g_uri_get_port(uri) == g_uri_get_port(base));
}

}  // namespace

std::optional<std::string> site_address(std::string_view rest) {
  // "//host/..." stays on the site as an address, but the site hands paths to its router,
  // where it would name another host.
  if (rest.starts_with("//")) return std::nullopt;
  const std::string base = web_server_url();
  const std::string joined = base + std::string(rest);
  const Uri uri = parse(joined);
  const Uri base_uri = parse(base);
  if (!uri || !base_uri || !same_site(uri.get(), base_uri.get(), true)) return std::nullopt;
  return joined;
}

std::optional<std::string> site_link_target(std::string_view link) {
  const Uri uri = parse(link);
  if (!uri || lower(g_uri_get_scheme(uri.get())) != kLinkScheme) return std::nullopt;
  const char* host = g_uri_get_host(uri.get());
  // User info or a port would stand between "://" and the remainder, and the cut below skips the
  // host's length only.
  if (!host || std::string_view(host) != kLinkHost || g_uri_get_userinfo(uri.get()) || g_uri_get_port(uri.get()) != -1) {
    return std::nullopt;
  }
  // What follows the host, as the link wrote it.
  const std::string_view authority_end = link.substr(link.find("://") + 3 + kLinkHost.size());
  return site_address(authority_end);
}

bool is_site_page(std::string_view url) {
  const Uri uri = parse(url);
  const Uri base = parse(web_server_url());
  // lower() makes a missing host an empty text, so two addresses without a host would otherwise
  // compare equal. The port is left out of the comparison.
  return uri && base && g_uri_get_host(uri.get()) && same_site(uri.get(), base.get(), false);
}

bool is_site_origin(std::string_view url) {
  if (is_site_page(url)) return true;
  const Uri uri = parse(url);
  const Uri base = parse(web_server_url());
  if (!uri || !base || g_uri_get_userinfo(uri.get())) return false;
  const std::string host = lower(g_uri_get_host(uri.get()));
  // The leading dot keeps the match on a label boundary: for "a.example", "x.a.example" passes and
  // "xa.example" does not.
  const std::string suffix = "." + lower(g_uri_get_host(base.get()));
  return lower(g_uri_get_scheme(uri.get())) == "https" && host.size() > suffix.size() && host.ends_with(suffix);
}

}  // namespace zarevo
