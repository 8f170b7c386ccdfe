// One HTTP exchange on libcurl, redirects followed by hand so that each target can be
// checked before anything is sent to it.

#include <curl/curl.h>

#include <algorithm>

#include "module.h"
#include "shell/origin.h"

namespace shell::net {

using namespace http;

namespace {

using Clock = std::chrono::steady_clock;

// The result views the caller's bytes and is good only as long as they are.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// What one hop of the exchange received.
struct Hop {
  CURL* handle = nullptr;
  std::size_t max_body = 0;
  const std::atomic<bool>* cancelled = nullptr;
  BodySink* sink = nullptr;
  bool sink_started = false;
  bool sink_refused = false;
  std::size_t received = 0;
  std::chrono::milliseconds stall{0};
  curl_off_t last_count = 0;
  Clock::time_point last_byte = Clock::now();
  bool stalled = false;
  std::string status_text;
  Headers headers;
  Bytes body;
  bool too_large = false;
};

// libcurl hands over one line per call, without a closing NUL, and takes any answer but the full
// length as a failure, so ignored lines return it too.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const std::size_t length = size * count;
  const std::string_view line = trim({data, length});
  if (line.starts_with("HTTP/")) {
    // A new block (after an interim 1xx answer): only the last one counts.
    hop->headers.clear();
    hop->status_text.clear();
    // "HTTP/1.1 404 Not Found" has its spaces at 8 and 12, which leaves "Not Found". A line
    // without a reason, such as "HTTP/2 200", has no second space and leaves the text empty.
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second != std::string_view::npos) hop->status_text = std::string(trim(line.substr(second + 1)));
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    hop->headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  }
  return length;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// libcurl answers -1 when no length was announced, as for a chunked answer; an announced 0 stays
// 0.
std::optional<std::uint64_t> announced_length(CURL* handle) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(length);
}

// A sink hears of the answer once its status is known and it is no redirect.
bool sink_takes(Hop& hop) {
  if (!hop.sink) return false;
  // Asked for each piece of the body, but the sink is told of the start only once.
  if (!hop.sink_started) {
    long status = 0;
    curl_easy_getinfo(hop.handle, CURLINFO_RESPONSE_CODE, &status);
    if (is_redirect(status)) return false;
    hop.sink_started = true;
    if (hop.sink->started) hop.sink->started(announced_length(hop.handle));
  }
  return true;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const std::size_t length = size * count;
  // With a limit of 100 and 90 received, a piece of 10 passes and one of 11 ends the transfer
  // before any of it is kept. This also bounds answers that announced no length.
  if (hop->received + length > hop->max_body) {
    hop->too_large = true;
    return 0;  // ends the transfer
  }
  hop->received += length;
  if (hop->sink) {
    if (!sink_takes(*hop)) return length;  // a redirect's own body
    if (!hop->sink->write(data, length)) {
      hop->sink_refused = true;
      return 0;
    }
    return length;
  }
  hop->body.insert(hop->body.end(), data, data + length);
  return length;
}

// libcurl calls this also while nothing arrives, and a non-zero answer ends the transfer.
int on_progress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
  auto* hop = static_cast<Hop*>(user);
  if (hop->cancelled->load()) return 1;
  if (hop->stall.count() > 0) {
    const auto at = Clock::now();
    // The clock starts with the hop, so connecting and waiting for the first byte count too. With
    // a stall of 5000 ms and the last change at 2000, a call at 7000 passes and one at 7001
    // aborts.
    if (now != hop->last_count) {
      hop->last_count = now;
      hop->last_byte = at;
    } else if (at - hop->last_byte > hop->stall) {
      hop->stalled = true;
      return 1;
    }
  }
  return 0;
}

struct Easy {
  CURL* handle = curl_easy_init();
  ~Easy() {
    if (handle) curl_easy_cleanup(handle);
  }
};

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    // The append copies the text. On failure it answers null and leaves the old list intact, so
    // list is replaced only after the check and the destructor can still free it.
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) return false;
    list = grown;
    return true;
  }
};

void drop_headers(Headers& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const auto& h) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return same_name(h.first, n); });
  });
}

// What a browser does to the request on a redirect.
void redirect(ClientRequest& request, long status, const std::string& target) {
  // 303 turns every method but HEAD into GET, while 301 and 302 do so for POST alone: a PUT
  // answered with 302 is sent again as a PUT with its body. 307 and 308 keep both.
  const bool to_get =
      (status == 303 && request.method != "HEAD") || ((status == 301 || status == 302) && request.method == "POST");
  if (to_get) {
    request.method = "GET";
    request.body.reset();
    drop_headers(request.headers, {"Content-Type", "Content-Encoding", "Content-Language", "Content-Location"});
  }
  // Compared before request.url is overwritten below, or the origins would always match. The
  // removal lasts: on a way from A to B and back to A, the last request goes without them too.
  if (origin_of(request.url) != origin_of(target)) {
    // Credentials meant for one server never go to another.
    drop_headers(request.headers, {"Authorization", "Cookie", "Proxy-Authorization"});
  }
  request.url = target;
}

std::string failure(CURLcode code, const char* detail, const std::string& url) {
  const std::string why = detail && *detail ? detail : curl_easy_strerror(code);
  if (code == CURLE_OPERATION_TIMEDOUT) return "request to " + url + " timed out: " + why;
  return "request to " + url + " failed: " + why;
}

}  // namespace

// The request is taken by value because redirect() rewrites it between hops. Each turn of the loop
// sends one hop with a fresh Hop on the same handle, then returns or goes on with the new target.
// A callback that stops a transfer leaves its reason in Hop, to be read afterwards.
ClientResult perform(ClientRequest request, const ClientLimits& limits, const RedirectCheck& may_follow,
                     const std::atomic<bool>& cancelled, BodySink* sink) {
  if (!curl_ready()) return {std::nullopt, "the HTTP client cannot start"};
  Easy easy;
  if (!easy.handle) return {std::nullopt, "the HTTP client cannot start"};
  CURL* h = easy.handle;
  const bool bounded = limits.timeout.count() > 0;
  // Set once for all hops: with 10000 ms and a first hop of 4000, the second gets the 6000 left.
  const auto deadline = Clock::now() + limits.timeout;

  for (int redirects = 0;; ++redirects) {
    if (cancelled) return {std::nullopt, std::string(kCancelled)};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // libcurl reads a timeout of 0 as none, so a remainder rounded down to 0 ms must end here.
    if (bounded && left.count() <= 0) return {std::nullopt, "request to " + request.url + " timed out"};

    HeaderList headers;
    for (const auto& [name, value] : request.headers) {
      // "Name;" is how libcurl sends a header with an empty value.
      std::string line = name + (value.empty() ? ";" : ": ");
      line += value;
      if (!headers.add(line)) return {std::nullopt, "out of memory"};
    }
    // libcurl would otherwise add a form content type to bodies and wait for 100-continue.
    if (!has_header(request.headers, "Content-Type") && !headers.add("Content-Type:"))
      return {std::nullopt, "out of memory"};
    if (!headers.add("Expect:")) return {std::nullopt, "out of memory"};

    Hop hop;
    hop.handle = h;
    hop.max_body = limits.max_body;
    hop.cancelled = &cancelled;
    hop.sink = sink;
    hop.stall = limits.stall;
    char detail[CURL_ERROR_SIZE] = {};

    curl_easy_reset(h);  // keeps the connection cache for the next hop
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // never from the environment
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, bounded ? static_cast<long>(left.count()) : 0L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
    // Without this libcurl never calls on_progress, and neither a cancellation nor a stall would
    // end the transfer.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &hop);

    const std::string& method = request.method;
    const bool bodied = method == "POST" || method == "PUT" || method == "PATCH" || request.body;
    // A HEAD answer may announce the length of a body it does not carry, so the limit must not
    // apply to it.
    if (method != "HEAD") {
      // An answer that announces more than the limit is refused before its body comes.
      curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body));
    }
    if (method == "HEAD") {
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (bodied) {
      static const char kEmpty[] = "";
      // A null pointer would make libcurl ask a read callback for the body. The bytes are not
      // copied, so request.body must stay untouched until the transfer is over.
      const void* data = request.body && !request.body->empty() ? static_cast<const void*>(request.body->data())
                                                                : static_cast<const void*>(kEmpty);
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, data);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body ? request.body->size() : 0));
      // Setting the fields made this a POST; any other method puts its own name back, even a GET
      // with a body.
      if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    const CURLcode code = curl_easy_perform(h);
    // Must come before the next check: a stall also ends with CURLE_ABORTED_BY_CALLBACK and would
    // be reported as a cancellation.
    if (hop.stalled) {
      return {std::nullopt, "request to " + request.url + " timed out: nothing arrived for " +
                                std::to_string(limits.stall.count()) + " ms"};
    }
    if (code == CURLE_ABORTED_BY_CALLBACK || cancelled) return {std::nullopt, std::string(kCancelled)};
    if (hop.sink_refused) return {std::nullopt, sink->error};
    // This and the sink's refusal reach libcurl as a plain write error, so the flags are read
    // before the general failure below.
    if (hop.too_large || code == CURLE_FILESIZE_EXCEEDED) {
      return {std::nullopt,
              "the answer of " + request.url + " is over the limit of " + std::to_string(limits.max_body) + " bytes"};
    }
    if (code != CURLE_OK) return {std::nullopt, failure(code, detail, request.url)};

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    const char* location = nullptr;
    // libcurl has already resolved a relative Location against the request's URL. The text belongs
    // to the handle, so it is turned into a string of our own before the next reset.
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    if (is_redirect(status) && location && *location) {
      const auto target = canonical_url(location);
      if (!target) return {std::nullopt, "request to " + request.url + " was redirected to an unusable address"};
      // With a limit of 5, redirects 0 to 4 are followed and the sixth is refused; a limit of 0
      // follows none.
      if (redirects >= limits.max_redirects) {
        return {std::nullopt, "request to " + request.url + " was redirected more than " +
                                  std::to_string(limits.max_redirects) + " times"};
      }
      if (auto refused = may_follow(*target)) return {std::nullopt, std::move(*refused)};
      redirect(request, status, *target);
      continue;
    }

    // on_body never ran for such an answer, so the sink hears of its start here; if it already
    // has, this changes nothing.
    if (code == CURLE_OK && sink && !is_redirect(status)) sink_takes(hop);  // an empty body
    ClientResponse response;
    response.status = status;
    response.status_text = std::move(hop.status_text);
    response.url = request.url;
    response.headers = std::move(hop.headers);
    response.body = std::move(hop.body);
    return {std::move(response), {}};
  }
}

}  // namespace shell::net
