// The tests' loopback HTTP server (see reporter_http_server.h).

#include "reporter_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace shell::report::testing {
namespace {

// Serves HTTP on a loopback port from one background thread and keeps what it receives for the
// tests to inspect. serve() accepts a connection, handle() reads one request, records it,
// optionally holds it back, then answers and the connection is closed; the next client waits until
// then. The recorded requests, the answer settings and the hold state are shared with the test's
// thread under mutex_, and changed_ signals new requests, a release and the shutdown. A pipe wakes
// the thread out of poll() when the server is destroyed.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Binding to port 0 lets the kernel choose a free port, which getsockname() then reads back. The
// port is returned in host byte order and the caller owns the descriptor.
int loopback_socket(std::uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind");
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// Reads one request; false when the client went away first.
bool read_request(int client, Request& request) {
  std::string data;
  char chunk[4096];
  std::size_t header_end = std::string::npos;
  std::size_t content_length = 0;
  for (;;) {
    if (header_end == std::string::npos) {
      // Searches everything received so far, so a blank line split between two reads is still
      // found.
      header_end = data.find("\r\n\r\n");
      if (header_end != std::string::npos) {
        std::size_t line_start = data.find("\r\n") + 2;
        const std::string first = data.substr(0, line_start - 2);
        const auto space = first.find(' ');
        request.method = first.substr(0, space);
        // For "POST /sentry HTTP/1.1" the spaces are at 4 and 12, so the target is the 12 - 4 - 1
        // = 7 characters from position 5.
        request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
        while (line_start < header_end) {
          const std::size_t line_end = data.find("\r\n", line_start);
          const std::string line = data.substr(line_start, line_end - line_start);
          const auto colon = line.find(':');
          std::string value = line.substr(colon + 1);
          // With nothing but spaces the search gives npos, and erase() then empties the value.
          value.erase(0, value.find_first_not_of(' '));
          request.headers.emplace_back(line.substr(0, colon), value);
          line_start = line_end + 2;
        }
        // Without this header the length stays 0 and the request is complete at the blank line.
        if (const auto length = request.header("Content-Length")) content_length = std::stoul(*length);
      }
    }
    if (header_end != std::string::npos && data.size() >= header_end + 4 + content_length) {
      request.body = data.substr(header_end + 4, content_length);
      return true;
    }
    const ssize_t n = recv(client, chunk, sizeof chunk, 0);
    // Zero means the client closed the connection and a negative value an error; either way the
    // request is incomplete and is not recorded.
    if (n <= 0) return false;
    data.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

// Ignores case in the name, as HTTP does, and returns the first match.
std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return std::nullopt;
}

HttpServer::HttpServer(int status) : status_(status) {
  listener_ = loopback_socket(port_);
  if (listen(listener_, 16) != 0 || pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("listen");
  // Started last, because serve() uses the listener and the pipe at once.
  thread_ = std::thread([this] { serve(); });
}

// The notification ends a hold in handle() and the byte ends poll() in serve(), so the thread can
// finish wherever it waits. The descriptors are closed only after the join, since the thread uses
// them until then.
HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = write(wake_[1], &byte, 1);
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string HttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpServer::set_status(int status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

// The function replaces the whole answer, status included. It is called on the server's thread
// with mutex_ held, so it must not call methods here that lock it again.
void HttpServer::answer_with(std::function<Answer(const Request&)> answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

// Requests from now on wait for release(), but no longer than the limit. After release() the limit
// stays set, yet released_ lets later requests through at once.
void HttpServer::hold(std::chrono::milliseconds limit) {
  std::lock_guard lock(mutex_);
  hold_limit_ = limit;
  released_ = false;
}

void HttpServer::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

// Counts requests since the server started, so ones already recorded satisfy it immediately.
// Returns false when the limit passes first.
bool HttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

std::vector<Request> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool HttpServer::holding() const {
  std::lock_guard lock(mutex_);
  return holding_;
}

std::size_t HttpServer::answered() const {
  std::lock_guard lock(mutex_);
  return answered_;
}

void HttpServer::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Checked before the listener, so a shutdown wins over a client still waiting to be accepted.
    if (fds[1].revents) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    handle(client);
    close(client);
  }
}

void HttpServer::handle(int client) {
  Request request;
  if (!read_request(client, request)) return;
  Answer made{0, {}, "ok", "Status"};
  {
    std::unique_lock lock(mutex_);
    // Recorded before the answer goes out: a client that has its answer can rely on the request
    // being visible in requests().
    requests_.push_back(request);
    changed_.notify_all();
    if (hold_limit_) {
      holding_ = true;
      // Waiting gives up the mutex, so the test can still call holding(), requests() and release()
      // meanwhile.
      changed_.wait_for(lock, *hold_limit_, [&] { return released_ || stopping_; });
      holding_ = false;
    }
    made.status = status_;
    if (answer_) made = answer_(request);
  }
  std::string answer = "HTTP/1.1 " + std::to_string(made.status) + " " + made.reason + "\r\n";
  for (const auto& [name, value] : made.headers) answer.append(name).append(": ").append(value).append("\r\n");
  // These statuses have no body in HTTP, so the length header is left out as well.
  const bool bodyless = made.status == 204 || made.status == 304 || made.status < 200;
  if (!bodyless) answer += "Content-Length: " + std::to_string(made.body.size()) + "\r\n";
  answer += "Connection: close\r\n\r\n";
  // An answer to HEAD states the length the body would have but does not send it.
  if (!bodyless && request.method != "HEAD") answer += made.body;
  // The client may have given up during a hold; without MSG_NOSIGNAL, writing to its closed
  // connection could kill the test program with SIGPIPE.
  [[maybe_unused]] const ssize_t n = send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
  std::lock_guard lock(mutex_);
  ++answered_;
}

std::string refused_url() {
  std::uint16_t port = 0;
  const int fd = loopback_socket(port);
  close(fd);  // bound but never listening: connections are refused
  return "http://127.0.0.1:" + std::to_string(port) + "/sentry";
}

}  // namespace shell::report::testing
