#pragma once

// HTTP requests made by native code on a page's behalf, to the addresses the call's scopes
// allow. Requests leave from the native side: no page origin, cookies or referrer go along.
//
// Page commands:
//   plugin:http|fetch {clientConfig: {method, url, headers: [[name, value]...], data: bytes|null}}
//        → rid of the request, which starts at once
//   plugin:http|fetch_send {rid}        → {status, statusText, url, headers, rid}, once answered;
//                                          that rid names the answer's body
//   plugin:http|fetch_read_body {rid}   → the body's bytes (an array of numbers), then forgotten
//   plugin:http|fetch_cancel {rid}      → null; the request ends, a waiting fetch_send fails
//   plugin:http|fetch_cancel_body {rid} → null; the body is forgotten unread
// Ids belong to the window that made them and are forgotten when its page goes away.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl.h"
#include "shell/plugin.h"

namespace shell::http {

// The rejection of an address outside the scopes, followed by the address.
inline constexpr std::string_view kScopeError = "url not allowed on the configured scope: ";

// An absolute http or https address in the one form that is matched and then requested:
// scheme and host lower-cased, the scheme's default port and any fragment left out, dot
// segments resolved. None for anything else, user information included.
std::optional<std::string> canonical_url(std::string_view url);

// Glob on a whole address: "**" matches any run of characters, "*" any run without "/",
// every other character itself.
bool url_glob_match(std::string_view pattern, std::string_view url);

// A canonical address is allowed when some allow entry of the scopes matches it and no deny
// entry of any of them does. Entries are {"url": pattern} or a bare pattern. No scopes at
// all allow nothing: an unscoped grant only lets the call reach the plugin.
bool scope_allows(const std::vector<const CommandScope*>& scopes, std::string_view url);

struct Limits {
  std::chrono::milliseconds connect_timeout{15000};
  std::chrono::milliseconds timeout{60000};  // the whole exchange, redirects included
  std::size_t max_body = std::size_t{8} << 20;
  int max_redirects = 5;                 // each target is checked against the scopes
  std::size_t max_running = 16;          // requests under way at once, all windows
  std::size_t max_open_per_window = 64;  // requests and unread bodies
};

Plugin plugin(Limits limits = {});

}  // namespace shell::http
