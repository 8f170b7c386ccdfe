// What a page may send: methods and headers; the exchange itself is the network module's.

#include "client.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "../../net/api.h"

namespace shell::http {
namespace {

// Takes an unsigned char because std::isalnum is undefined for negative values, which a plain char
// above 127 can have.
bool is_token_char(unsigned char c) {
  static constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
  return std::isalnum(c) || kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(c); });
}

}  // namespace

// On a fault `out` may already hold the entries before the bad one, so it is of use only when no
// fault comes back.
Fault read_headers(const Json& value, Headers& out) {
  out.clear();
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!it->is_string()) return invalid_type(*it, "a string");
      out.emplace_back(it.key(), it->get<std::string>());
    }
    return {};
  }
  if (!value.is_array()) return invalid_type(value, "a map or a sequence of [name, value] pairs");
  // Unlike the map form, pairs can repeat a name and keep the page's order, so two "Accept"
  // entries both stay.
  for (const Json& pair : value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return invalid_type(pair, "a [name, value] pair of strings");
    out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return {};
}

// The comparison is exact: "GET" is known, "get" is not.
bool known_method(std::string_view method) {
  static constexpr std::array<std::string_view, 7> kMethods = {"GET",    "HEAD",  "POST",   "PUT",
                                                               "DELETE", "PATCH", "OPTIONS"};
  return std::find(kMethods.begin(), kMethods.end(), method) != kMethods.end();
}

std::optional<std::string> header_fault(std::string_view name, std::string_view value) {
  // Headers that frame the message: a page that set them could split or smuggle requests.
  static constexpr std::array<std::string_view, 9> kFraming = {
      "Connection", "Content-Length", "Expect", "Host", "Keep-Alive", "TE", "Trailer", "Transfer-Encoding", "Upgrade"};
  // This test comes first, so the messages below quote only names made of token characters. At
  // most 64 bytes of a bad name are quoted.
  if (!is_token(name)) return "header name " + std::string(name.substr(0, 64)) + " is not a token";
  // The length 3 is given because a string_view made from the literal alone would end before the
  // NUL and not search for it.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return "header " + std::string(name) + " holds a line break or NUL";
  for (std::string_view framing : kFraming) {
    // Compared without case, so "host" is refused just like "Host".
    if (same_name(name, framing)) return "header " + std::string(name) + " is set by the client itself";
  }
  return std::nullopt;
}

ClientResult perform(ClientRequest request, const ClientLimits& limits, const RedirectCheck& may_follow,
                     const std::atomic<bool>& cancelled, BodySink* sink) {
  std::string why;
  const net::Api* net = net::api(why);
  // A network module that is not available looks like a failed exchange to the caller: no
  // response, and the reason as the error.
  if (!net) return {std::nullopt, std::move(why)};
  return net->perform(std::move(request), limits, may_follow, cancelled, sink);
}

}  // namespace shell::http
