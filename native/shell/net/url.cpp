// The one form of an address that is matched against the scopes and then requested, as
// libcurl reads it.

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "module.h"
#include "shell/origin.h"

namespace shell::net {
namespace {

constexpr std::size_t kMaxUrl = std::size_t{16} * 1024;

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::optional<std::string> canonical_url(std::string_view url) {
  // GLib's reading must agree with a browser's (no blanks, backslashes or control
  // characters), and the text handed to libcurl is the one that was matched.
  if (url.size() > kMaxUrl || !address_of(url)) return std::nullopt;
  UrlHandle handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  const auto scheme = part(handle.get(), CURLUPART_SCHEME);
  const auto host = part(handle.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  const std::string scheme_name = lower(*scheme);
  if (scheme_name != "http" && scheme_name != "https") return std::nullopt;
  // "https://allowed.host@elsewhere/" must never pass for the allowed host.
  if (part(handle.get(), CURLUPART_USER) || part(handle.get(), CURLUPART_PASSWORD)) return std::nullopt;
  if (curl_url_set(handle.get(), CURLUPART_SCHEME, scheme_name.c_str(), 0) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_HOST, lower(*host).c_str(), 0) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  return part(handle.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
}

}  // namespace shell::net
