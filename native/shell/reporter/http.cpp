// The report transport over HTTP; the exchange itself is the network module's.

#include "../net/api.h"
#include "shell/reporter.h"

namespace shell::report {

HttpClient::HttpClient(std::chrono::milliseconds timeout) : timeout_(timeout) {}

std::optional<long> HttpClient::post(const std::string& url, std::string_view content_type,
                                     std::string_view body) const {
  std::string why;
  const net::Api* net = net::api(why);
  return net ? net->post(url, content_type, body, timeout_) : std::nullopt;
}

HttpTransport::HttpTransport(std::string report_url, std::shared_ptr<const HttpClient> http_client)
    : url(std::move(report_url)), client(std::move(http_client)) {}

void HttpTransport::send_envelope(std::string_view envelope) {
  // Any status counts as done; without an answer the report is lost.
  if (client) client->post(url, "text/plain;charset=UTF-8", envelope);
}

}  // namespace shell::report
