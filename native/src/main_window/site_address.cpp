#include "main_window/site_address.h"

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

}  // namespace

std::optional<std::string> site_address(std::string_view rest) {
  // "//host/..." stays on the site as an address, but the site hands paths to its router,
  // where it would name another host.
  if (rest.starts_with("//")) return std::nullopt;
  const std::string base = web_server_url();
  std::string joined = base + std::string(rest);
  const auto address = plain_address(joined);
  const auto site = shell::origin_of(base);
  if (!address || !site || address->origin != *site) return std::nullopt;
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

std::string sign_in_address(const std::string& target) {
  return web_server_url() + "/login?url=" + percent_encode(target);
}

}  // namespace zarevo
