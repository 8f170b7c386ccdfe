#include "main_window/site_address.h"

#include <glib.h>

#include "app/utils.h"
#include "shell/origin.h"

namespace zarevo {

namespace {

// An address that names a user before its host is nobody's page of ours.
std::optional<shell::Address> plain_address(std::string_view url) {
  auto address = shell::address_of(url);
  if (!address || address->user_info) return std::nullopt;
  return address;
}

// The address as a browser goes to it: dot segments of its path resolved ("/a/../b" is "/b",
// "/..//x" is "//x"), "%2e" spellings of them too.
std::optional<std::string> without_dot_segments(const std::string& url) {
  gchar* resolved = g_uri_resolve_relative(nullptr, url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!resolved) return std::nullopt;
  std::string out = resolved;
  g_free(resolved);
  return out;
}

}  // namespace

std::optional<std::string> site_address(std::string_view rest) {
  const std::string base = web_server_url();
  const auto site = shell::origin_of(base);
  const auto address = plain_address(base + std::string(rest));
  if (!address || !site || address->origin != *site) return std::nullopt;
  auto joined = without_dot_segments(base + std::string(rest));
  const auto resolved = joined ? plain_address(*joined) : std::nullopt;
  // "//host/..." stays on the site as an address, but the site hands paths to its router,
  // where it would name another host: judged after the dot segments, as the page sees it.
  if (!resolved || resolved->origin != *site || resolved->path.starts_with("//")) return std::nullopt;
  return joined;
}

std::optional<std::string> site_link_target(std::string_view link) {
  const auto address = plain_address(link);
  if (!address || address->origin != shell::Origin{std::string(kLinkScheme), std::string(kLinkHost), -1}) {
    return std::nullopt;
  }
  // What follows the host, as the link wrote it; the host itself exactly as we spell it.
  const auto host_at = link.find("://") + 3;
  if (link.substr(host_at, kLinkHost.size()) != kLinkHost) return std::nullopt;
  return site_address(link.substr(host_at + kLinkHost.size()));
}

bool is_site_page(std::string_view url) {
  const auto address = plain_address(url);
  const auto site = shell::origin_of(web_server_url());
  return address && site && address->origin.scheme == site->scheme && address->origin.host == site->host;
}

bool is_site_origin(std::string_view url) {
  if (is_site_page(url)) return true;
  // As the permission sets grant the site's sub-hosts.
  const auto site = shell::origin_of(web_server_url());
  const auto sub_hosts = site ? shell::UrlPattern::parse("https://*." + site->host) : std::nullopt;
  const auto address = plain_address(url);
  return sub_hosts && address && sub_hosts->matches(*address);
}

std::vector<std::string> site_script_patterns() {
  const auto site = shell::origin_of(web_server_url());
  if (!site) return {};
  return {site->scheme + "://" + site->host + "/*", "https://*." + site->host + "/*"};
}

std::string sign_in_address(const std::string& target) {
  return web_server_url() + "/login?url=" + percent_encode(target);
}

}  // namespace zarevo
