/*
 * Decides on which pages a script runs, by patterns of scheme, host and path. split() cuts
 * addresses and patterns alike into lower-case scheme and host plus path, and matches() compares
 * the results. page_script_pattern() goes the other way and derives a pattern from a page's
 * address. Ports take no part: split() drops them and valid patterns cannot hold one.
 */
#include "shell/page_script.h"

#include <algorithm>
#include <cctype>

#include "shell/origin.h"

namespace shell {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  return std::all_of(scheme.begin(), scheme.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

struct Parts {
  std::string scheme, host, path;
};

// The address as the web view's own parser leaves it for this comparison: no user, no port,
// nothing decoded. Not GLib's parser: it decodes the host ("%6cocalhost" becomes "localhost").
std::optional<Parts> split(std::string_view url) {
  const auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  Parts p{lower(url.substr(0, sep)), {}, "/"};
  std::string_view rest = url.substr(sep + 3);
  const auto host_end = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view host = rest.substr(0, host_end);
  // The last '@' ends the user part, so "a@b@host" leaves "host".
  if (const auto at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
  // A colon with a ']' after it is inside an IPv6 address: "[::1]" stays whole and "[::1]:80"
  // loses ":80".
  if (const auto colon = host.rfind(':'); colon != std::string_view::npos && host.find(']', colon) == host.npos) {
    host = host.substr(0, colon);
  }
  p.host = lower(host);
  std::string_view path = rest.substr(host_end);
  path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
  if (!path.empty() && path.front() == '/') p.path = std::string(path);
  return p;
}

bool matches(std::string_view pattern, const Parts& address) {
  const auto p = split(pattern);
  if (!p || p->scheme != address.scheme) return false;
  // Taken from the pattern itself, as split() would cut it at '?' or '#'. The pattern needs a
  // slash after its host, as valid_page_script_pattern() demands; without one substr throws.
  const auto pattern_path = pattern.substr(pattern.find('/', pattern.find("://") + 3));
  if (!glob_match(pattern_path, address.path)) return false;
  if (p->host == address.host) return true;
  if (!p->host.starts_with("*.")) return false;
  const std::string_view rest = std::string_view(p->host).substr(2);
  // "*.example.com" covers "example.com" itself and "a.example.com"; the added dot keeps
  // "badexample.com" out.
  return address.host == rest || address.host.ends_with("." + std::string(rest));
}

}  // namespace

bool valid_page_script_pattern(std::string_view pattern) {
  const auto sep = pattern.find("://");
  if (sep == std::string_view::npos || !valid_scheme(pattern.substr(0, sep))) return false;
  const auto path_start = pattern.find('/', sep + 3);
  if (path_start == std::string_view::npos) return false;
  std::string_view host = pattern.substr(sep + 3, path_start - sep - 3);
  // One leading "*." is the only wildcard a host may have; the check below refuses any other '*'.
  if (host.starts_with("*.")) host.remove_prefix(2);
  if (host.empty()) return false;
  return std::none_of(host.begin(), host.end(), [](unsigned char c) {
    return c == '*' || c == ':' || c == '@' || c == '?' || c == '#' || std::isspace(c) || std::iscntrl(c);
  });
}

std::optional<std::string> page_script_pattern(std::string_view url, std::string_view path) {
  const auto address = split(url);
  if (!address || address->host.empty()) return std::nullopt;
  std::string pattern = address->scheme + "://" + address->host + std::string(path.empty() ? address->path : path);
  // A '*' in the page's own path would turn into a wildcard, so no pattern is made. In a path
  // given by the caller it is allowed.
  if (path.empty() && address->path.find('*') != std::string::npos) return std::nullopt;
  if (!valid_page_script_pattern(pattern)) return std::nullopt;
  return pattern;
}

bool page_script_runs_on(const std::vector<std::string>& only_on, std::string_view url) {
  // An empty list means no restriction, not no pages.
  if (only_on.empty()) return true;
  const auto address = split(url);
  if (!address) return false;
  return std::any_of(only_on.begin(), only_on.end(), [&](const std::string& p) { return matches(p, *address); });
}

}  // namespace shell
