// The report transport's POST on libcurl.
//
// Proxy and certificate variables (HTTP_PROXY, HTTPS_PROXY, SSL_VERIFY and libcurl's own
// lower-case ones) are read by nothing: reports always go straight to the update server,
// with certificates verified. Proxies are deliberately not supported.

#include <curl/curl.h>

#include "module.h"

namespace shell::net {
namespace {

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

struct Easy {
  CURL* handle = curl_easy_init();
  curl_slist* headers = nullptr;
  ~Easy() {
    curl_slist_free_all(headers);
    if (handle) curl_easy_cleanup(handle);
  }
};

}  // namespace

std::optional<long> post(const std::string& url, std::string_view content_type, std::string_view body,
                         std::chrono::milliseconds timeout) {
  if (!curl_ready()) return std::nullopt;
  // One handle per request: a handle must not be used by two threads at once.
  Easy easy;
  if (!easy.handle) return std::nullopt;
  const std::string content_type_line = "Content-Type: " + std::string(content_type);
  // Empty values remove the headers libcurl would add by itself.
  for (const char* line : {content_type_line.c_str(), "Accept:", "Expect:"}) {
    curl_slist* grown = curl_slist_append(easy.headers, line);
    if (!grown) return std::nullopt;
    easy.headers = grown;
  }
  CURL* h = easy.handle;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_PROXY, "");     // also ignores the proxy variables
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM from name look-ups in threads
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
  if (curl_easy_perform(h) != CURLE_OK) return std::nullopt;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace shell::net
