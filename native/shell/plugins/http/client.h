#pragma once

// The blocking HTTP client behind the fetch and updater plugins, on libcurl in the network
// module (net/api.h): one call makes one exchange, following redirects only where the caller
// agrees. Never reads proxy variables; certificates are always verified.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/args.h"
#include "shell/invoke.h"

namespace shell::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct ClientRequest {
  std::string method = "GET";
  std::string url;  // canonical (canonical_url)
  Headers headers;  // checked with header_fault
  std::optional<Bytes> body;
};

struct ClientLimits {
  std::chrono::milliseconds connect_timeout{15000};
  std::chrono::milliseconds timeout{60000};  // the whole exchange; zero: no bound
  std::size_t max_body = std::size_t{8} << 20;
  int max_redirects = 5;
  // The longest wait with no byte received; zero: no bound.
  std::chrono::milliseconds stall{0};
};

struct ClientResponse {
  long status = 0;
  std::string status_text;
  std::string url;  // where the answer came from, after redirects
  Headers headers;
  Bytes body;
};

// The answer, or why there is none.
struct ClientResult {
  std::optional<ClientResponse> response;
  std::string error;
};

// Asked before each redirect is followed, with the canonical target: the rejection text, or
// nothing to follow it.
using RedirectCheck = std::function<std::optional<std::string>(const std::string& target)>;

// Takes the final answer's body as it arrives instead of keeping it in the response: first
// the announced length (nothing when unknown), then the bytes; false from write ends the
// exchange with `error`. Redirect answers never reach it.
struct BodySink {
  std::function<void(std::optional<std::uint64_t> length)> started;
  std::function<bool(const char* data, std::size_t size)> write;
  std::string error = "the answer cannot be stored";
};

inline constexpr std::string_view kCancelled = "request cancelled";

ClientResult perform(ClientRequest request, const ClientLimits& limits, const RedirectCheck& may_follow,
                     const std::atomic<bool>& cancelled, BodySink* sink = nullptr);

// Why a request header may not be sent as given, or nothing: names are tokens, values carry
// no line break or NUL, and the headers that frame the message are the client's own.
std::optional<std::string> header_fault(std::string_view name, std::string_view value);

// Request headers as a page gives them: [[name, value]...] or {name: value}.
Fault read_headers(const Json& value, Headers& out);

// Header names compare without case.
inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

inline bool has_header(const Headers& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return same_name(h.first, name); });
}

// The methods a page may use; CONNECT and TRACE are not among them.
bool known_method(std::string_view method);

}  // namespace shell::http
