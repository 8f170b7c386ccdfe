/*
 * Parses URLs into origins and paths, and matches them against patterns of scheme, host, port and
 * path. address_of() normalises a URL: lower-case scheme and host, an explicit port, a path that
 * is never empty. UrlPattern::parse() brings a pattern to the same lower-case form, so matches()
 * can compare the parts directly. What cannot be parsed gives nullopt, and a URL that gives
 * nullopt matches no pattern.
 */
#include "shell/origin.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace shell {
namespace {

// Changes ASCII letters only, independent of the locale, unlike std::tolower.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

bool is_alpha(char c) {
  return c >= 'a' && c <= 'z';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Expects lower-case input, since is_alpha() knows only 'a' to 'z'; callers pass text through
// lowered() first.
bool valid_scheme(std::string_view s) {
  if (s.empty() || !is_alpha(s.front())) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; });
}

// Dot-separated non-empty labels of letters, digits, '-' and '_' (lower-case already).
bool valid_host_name(std::string_view h) {
  if (h.empty() || h.front() == '.' || h.back() == '.') return false;
  // Starting with '.' treats the beginning like a label boundary; the loop then refuses two dots
  // in a row, as in "a..b".
  char previous = '.';
  for (char c : h) {
    if (c == '.' && previous == '.') return false;
    if (!(is_alpha(c) || is_digit(c) || c == '-' || c == '_' || c == '.')) return false;
    previous = c;
  }
  return true;
}

// Looks at the character set, not at the grouping. '%' is not in the set, so an address with a
// zone is refused.
bool valid_ipv6(std::string_view h) {
  return !h.empty() && std::all_of(h.begin(), h.end(), [](char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || c == ':' || c == '.';
  });
}

// Characters on which GLib and a browser's URL parser disagree, or that no canonical address
// carries; an address holding one is refused rather than guessed at.
bool has_ambiguous_character(std::string_view url) {
  return std::any_of(url.begin(), url.end(), [](char c) {
    // As a signed char, a UTF-8 byte of 0x80 or above would be negative and pass for a control
    // character.
    auto u = static_cast<unsigned char>(c);
    return c == '\\' || u <= 0x20 || u == 0x7f;
  });
}

std::optional<int> parse_port(std::string_view digits) {
  // At most five digits keeps the value within 99999, so from_chars cannot overflow and its result
  // needs no check.
  if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (value > 65535) return std::nullopt;
  return value;
}

// Whole labels in front of ".suffix": "a.b" in "a.b.suffix", never "" nor "ab" in "absuffix".
bool is_subdomain_of(std::string_view host, std::string_view suffix) {
  // The 2 stands for one character and the dot: for "suffix" the shortest match is "a.suffix", 8
  // characters. The check also keeps the subtractions below from wrapping.
  if (host.size() < suffix.size() + 2) return false;
  if (host.substr(host.size() - suffix.size()) != suffix) return false;
  if (host[host.size() - suffix.size() - 1] != '.') return false;
  return valid_host_name(host.substr(0, host.size() - suffix.size() - 1));
}

}  // namespace

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  // -1 means that no port is known; address_of() stores it and to_string() then prints none.
  return -1;
}

std::string Origin::to_string() const {
  std::string out = scheme + "://";
  // The host is held without brackets, so a colon in it marks an IPv6 address, which needs them
  // back in a URL.
  out += host.find(':') != std::string::npos ? "[" + host + "]" : host;
  // For https, port 443 is left out and 8443 is written as ":8443".
  if (port != -1 && port != default_port(scheme)) out += ":" + std::to_string(port);
  return out;
}

std::optional<Address> address_of(std::string_view url) {
  if (has_ambiguous_character(url)) return std::nullopt;
  std::string text(url);
  GError* error = nullptr;
  // Without flags GLib decodes percent-escapes, so the host checks below see the decoded
  // characters.
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error), &g_uri_unref);
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }
  const char* host = g_uri_get_host(uri.get());
  if (host == nullptr || *host == '\0') return std::nullopt;

  Address address;
  address.origin.scheme = lowered(g_uri_get_scheme(uri.get()));
  address.origin.host = lowered(host);
  const bool ipv6 = address.origin.host.find(':') != std::string::npos;
  if (ipv6 ? !valid_ipv6(address.origin.host) : !valid_host_name(address.origin.host)) {
    // A trailing dot names another origin in a browser; it is kept apart, not trimmed.
    const std::string& h = address.origin.host;
    // "example.com." is accepted with its dot, while "." and "example.com.." are refused.
    if (ipv6 || h.size() < 2 || h.back() != '.' || !valid_host_name(h.substr(0, h.size() - 1))) return std::nullopt;
  }
  const int port = g_uri_get_port(uri.get());
  address.origin.port = port == -1 ? default_port(address.origin.scheme) : port;
  const char* path = g_uri_get_path(uri.get());
  address.path = (path == nullptr || *path == '\0') ? "/" : path;
  address.user_info = g_uri_get_userinfo(uri.get()) != nullptr;
  return address;
}

std::optional<Origin> origin_of(std::string_view url) {
  auto address = address_of(url);
  if (!address) return std::nullopt;
  return address->origin;
}

// Splits the text at "://", then at the first slash, then the authority into host and port. An
// absent port stays unset, which matches() treats differently from a given one.
std::optional<UrlPattern> UrlPattern::parse(std::string_view text) {
  if (has_ambiguous_character(text)) return std::nullopt;
  UrlPattern p;
  p.text = std::string(text);

  const auto separator = text.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  p.scheme = lowered(text.substr(0, separator));
  if (p.scheme != "*" && !valid_scheme(p.scheme)) return std::nullopt;

  std::string_view rest = text.substr(separator + 3);
  const auto slash = rest.find('/');
  // Without a slash this takes all of rest, and the path keeps its default.
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    p.path = std::string(rest.substr(slash));
    // "//" comes from an origin setting written with a trailing slash: it would match nothing.
    if (p.path.starts_with("//")) return std::nullopt;
    if (p.path.find_first_of("?#") != std::string::npos) return std::nullopt;
  }
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
      // A colon with nothing behind it is refused rather than read as no port.
      if (port.empty()) return std::nullopt;
    }
    p.host = lowered(host);
    if (!valid_ipv6(p.host)) return std::nullopt;
  } else {
    // An IPv6 address without brackets is cut at its first colon and fails: "::1" leaves an empty
    // host, "fe80::1" the port ":1".
    const auto colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
    const std::string h = lowered(host);
    if (h == "*" || h == "**") {
      p.host_kind = Host::any;
    } else if (h.starts_with("*.")) {
      p.host_kind = Host::subdomains;
      // "*.example.com" keeps "example.com" here. is_subdomain_of() wants a label in front, so the
      // bare domain does not match.
      p.host = h.substr(2);
      if (!valid_host_name(p.host)) return std::nullopt;
    } else {
      p.host = h;
      if (!valid_host_name(p.host)) return std::nullopt;
    }
  }
  if (!port.empty()) {
    p.port = parse_port(port);
    if (!p.port) return std::nullopt;
  }
  return p;
}

bool UrlPattern::matches(const Address& address) const {
  const Origin& o = address.origin;
  if (scheme != "*" && scheme != o.scheme) return false;
  switch (host_kind) {
    case Host::exact:
      if (o.host != host) return false;
      break;
    case Host::subdomains:
      if (!is_subdomain_of(o.host, host)) return false;
      break;
    case Host::any:
      break;
  }
  if (port) {
    if (o.port != *port) return false;
  } else if (host_kind != Host::any && o.port != default_port(o.scheme)) {
    return false;
  }
  // The address's path carries no query or fragment, so these never affect the match.
  return glob_match(path, address.path);
}

bool UrlPattern::matches(std::string_view url) const {
  auto address = address_of(url);
  return address && matches(*address);
}

// Matches the whole text, with '*' standing for any run of characters, even an empty one or one
// with slashes. It loops instead of recursing: on a mismatch it returns to the last star and lets
// it cover one character more. For "*ab" and "aab", the 'b' fails at index 1, the star takes the
// first 'a', and "ab" matches.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;  // position after the last '*' seen
  std::size_t resume = 0;                     // text position that star currently covers up to
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Going back to the last star is enough, because giving an earlier one more text could not
      // open a match that this one misses.
      p = star;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Text is used up; whatever is left of the pattern beyond stars had nothing to match.
  return p == pattern.size();
}

}  // namespace shell
