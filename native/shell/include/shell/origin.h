#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// scheme://host:port of an absolute address; port is the scheme's default when not given.
struct Origin {
  std::string scheme;
  std::string host;
  int port = -1;

  bool operator==(const Origin&) const = default;
  std::string to_string() const;  // without the default port
};

// 80 for http and ws, 443 for https and wss, -1 for any other scheme.
int default_port(std::string_view scheme);

// An absolute address taken apart: its origin and its path ("/" when the address has none).
struct Address {
  Origin origin;
  std::string path;
  bool user_info = false;  // the address named a user (and maybe a password) before its host
};

// Parses an absolute address with GLib's URI parser. Scheme and host are lower-cased; user
// information is dropped, so "https://a.com@b.com/" is an address on b.com. Addresses
// without a host, and ones a browser would read differently from GLib (a backslash, blanks
// or control characters anywhere), are none.
std::optional<Address> address_of(std::string_view url);
std::optional<Origin> origin_of(std::string_view url);

// A remote address pattern "scheme://host[:port][/path-glob]", checked when parsed.
//  - scheme: exact (case-insensitive), or "*" for any scheme;
//  - host: exact (case-insensitive); "*.rest" for one or more whole labels in front of rest,
//    never rest itself nor a bare suffix ("*.b.com" takes "a.b.com", not "ab.com"); "*" or
//    "**" for any host;
//  - port: exact when written; otherwise the address's scheme's default port, except that a
//    wildcard host without a port takes any port;
//  - path: a glob_match pattern on the address's path; none written means "/**", any path.
struct UrlPattern {
  enum class Host { exact, subdomains, any };

  std::string text;  // as written
  std::string scheme;
  Host host_kind = Host::exact;
  std::string host;  // exact: the host; subdomains: what follows "*."; any: empty
  std::optional<int> port;
  std::string path = "/**";

  static std::optional<UrlPattern> parse(std::string_view text);
  bool matches(const Address& address) const;
  bool matches(std::string_view url) const;
};

// "*" matches any run of characters (also none, also "/"); every other character itself.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace shell
