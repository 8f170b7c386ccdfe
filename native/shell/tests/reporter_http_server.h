#pragma once

// A one-thread HTTP/1.1 server on 127.0.0.1 that records every request, for the report
// transport's tests. It can answer with any status, or hold requests until released.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace shell::report::testing {

struct Request {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string body;

  // Case-insensitive; nothing when absent.
  std::optional<std::string> header(std::string_view name) const;
};

// An answer made to order; Content-Length is added unless the status has no body.
struct Answer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string reason = "Status";
};

class HttpServer {
public:
  explicit HttpServer(int status = 200);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::string url(std::string_view path = "/sentry") const;
  void set_status(int status);
  // From now on each request is answered by `answer` instead of the status and "ok".
  void answer_with(std::function<Answer(const Request&)> answer);
  // From now on each request waits for release() before it is answered, but at most
  // `limit`, so that a test that goes wrong still ends.
  void hold(std::chrono::milliseconds limit);
  void release();

  // True once `count` requests have been read, false if `limit` passed first.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));
  std::vector<Request> requests() const;
  // A request has been read and is being held unanswered.
  bool holding() const;
  std::size_t answered() const;

private:
  void serve();
  void handle(int client);

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Request> requests_;
  int status_;
  std::function<Answer(const Request&)> answer_;
  std::optional<std::chrono::milliseconds> hold_limit_;
  bool released_ = false;
  bool holding_ = false;
  bool stopping_ = false;
  std::size_t answered_ = 0;
  std::thread thread_;
};

// A loopback address where nothing listens.
std::string refused_url();

}  // namespace shell::report::testing
