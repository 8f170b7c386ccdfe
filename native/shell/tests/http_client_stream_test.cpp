// The HTTP client streaming an answer into a sink, as the updater downloads packages: the
// stall limit ends a silent server but never a slow one that keeps sending.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "../plugins/http/client.h"
#include "reporter_http_server.h"

namespace shell::http {
namespace {

using namespace std::chrono_literals;
using report::testing::Answer;
using report::testing::HttpServer;

// Answers one request with `pieces` bytes of body, one byte every `every`, announcing
// `announced` bytes (by default as many as it sends).
class TrickleServer {
public:
  // Listens before it returns, so a client may connect at once even if the thread has not reached
  // accept yet. Throws when no listening socket can be had.
  TrickleServer(int pieces, std::chrono::milliseconds every, std::optional<std::uint64_t> announced = {}) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port is 0 and the system picks a free one; getsockname then writes the real
    // number back into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Without a listening socket every test of it would fail later, and less clearly.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      // Saved first because close may overwrite errno. The socket is closed by hand, since the
      // destructor does not run for an object whose constructor throws.
      const int error = errno;
      if (listener_ >= 0) close(listener_);
      throw std::system_error(error, std::generic_category(), "the trickle server cannot listen");
    }
    port_ = ntohs(address.sin_port);
    const std::uint64_t body = announced.value_or(static_cast<std::uint64_t>(pieces));
    // Started last, once the socket and port are ready. It serves a single connection and then
    // ends.
    thread_ = std::thread([this, pieces, every, body] {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      char request[4096];
      // Reads once and ignores the content, as every request gets the same answer.
      [[maybe_unused]] const auto got = read(client, request, sizeof request);
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body) + "\r\n\r\n";
      // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE would end
      // the whole test program.
      [[maybe_unused]] const auto sent = send(client, head.data(), head.size(), MSG_NOSIGNAL);
      for (int i = 0; i < pieces; ++i) {
        // Sleeps before each byte, the first included, so the head arrives one interval ahead of
        // the body.
        std::this_thread::sleep_for(every);
        if (send(client, "x", 1, MSG_NOSIGNAL) != 1) break;  // the client has gone
      }
      close(client);
    });
  }
  ~TrickleServer() {
    // Wakes a thread still waiting in accept when no client ever came; without it join would hang.
    // The descriptor is closed only after the join, so the thread cannot use a number that has
    // been given to something else.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/package"; }

private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

struct Received {
  std::optional<std::uint64_t> length;
  // Tells an answer that began without a known length from one that never reached the sink.
  bool started = false;
  std::string bytes;
};

// Runs one exchange and collects what the sink is told. The callbacks write into the caller's
// object by reference, so it has to outlive the call.
ClientResult fetch(const std::string& url, const ClientLimits& limits, Received& into) {
  BodySink sink;
  sink.started = [&](std::optional<std::uint64_t> length) {
    into.started = true;
    into.length = length;
  };
  sink.write = [&](const char* data, std::size_t size) {
    into.bytes.append(data, size);
    return true;
  };
  ClientRequest request;
  request.url = url;
  // Stays false throughout, so an exchange here never ends by cancellation.
  const std::atomic<bool> cancelled{false};
  return perform(
      std::move(request), limits, [](const std::string&) { return std::nullopt; }, cancelled, &sink);
}

ClientLimits download_limits(std::chrono::milliseconds stall) {
  ClientLimits limits;
  // The limit on the whole exchange is set to zero, so these tests are about the time between
  // arrivals and not the total.
  limits.timeout = 0ms;
  limits.stall = stall;
  return limits;
}

TEST(ClientStream, ASlowButMovingAnswerIsNotCutOffByTheStallLimit) {
  // Ten bytes over about a second, never more than 100 ms apart, against a 400 ms limit.
  TrickleServer server(10, 100ms);
  Received received;
  const ClientResult result = fetch(server.url(), download_limits(400ms), received);
  ASSERT_TRUE(result.response) << result.error;
  EXPECT_EQ(result.response->status, 200);
  EXPECT_TRUE(result.response->body.empty()) << "the sink took the bytes";
  // Comes from the Content-Length header, which the trickle server fills with the number of pieces
  // by default.
  EXPECT_EQ(received.length, 10u);
  EXPECT_EQ(received.bytes, std::string(10, 'x'));
}

TEST(ClientStream, ASilentServerEndsTheExchangeAfterTheStallLimit) {
  HttpServer server;
  // Far longer than the 300 ms limit, so it is the client that gives up and not the server that
  // answers.
  server.hold(10s);
  Received received;
  const ClientResult result = fetch(server.url("/package"), download_limits(300ms), received);
  server.release();
  EXPECT_FALSE(result.response);
  EXPECT_EQ(result.error, "request to " + server.url("/package") + " timed out: nothing arrived for 300 ms");
  // No head arrived, so the sink was never told of an answer.
  EXPECT_FALSE(received.started);
}

TEST(ClientStream, AnAnswerAnnouncedOverTheLimitIsRefusedBeforeItsBody) {
  // A gibibyte announced, and a few bytes that come slowly: nothing is waited for.
  TrickleServer server(3, 1s, std::uint64_t{1} << 30);
  ClientLimits limits = download_limits(10s);
  // 1 << 20 is 1048576 bytes against 1 << 30 announced. The stall limit of 10 s is longer than the
  // pauses of 1 s, so only the size can end this exchange.
  limits.max_body = 1 << 20;
  Received received;
  const ClientResult result = fetch(server.url(), limits, received);
  EXPECT_FALSE(result.response);
  EXPECT_EQ(result.error, "the answer of " + server.url() + " is over the limit of 1048576 bytes");
  // The announced length is checked before the sink is started, so a receiver need not undo
  // anything.
  EXPECT_FALSE(received.started);
  EXPECT_TRUE(received.bytes.empty());
}

TEST(ClientStream, RedirectBodiesNeverReachTheSinkAndTheLimitHolds) {
  HttpServer server;
  // The handler needs the server's own address for the Location header, so it refers back to the
  // server it is given to.
  server.answer_with([&](const report::testing::Request& request) {
    if (request.target == "/moved") return Answer{302, {{"Location", server.url("/package")}}, "moved away"};
    return Answer{200, {}, std::string(2000, 'p')};
  });
  Received received;
  ClientResult result = fetch(server.url("/moved"), download_limits(5s), received);
  ASSERT_TRUE(result.response) << result.error;
  // The length of the final answer. The 10 bytes of the redirect's body appear neither here nor in
  // the bytes below.
  EXPECT_EQ(received.length, 2000u);
  EXPECT_EQ(received.bytes, std::string(2000, 'p'));

  ClientLimits small = download_limits(5s);
  // Half of the 2000 bytes the server sends for this path.
  small.max_body = 1000;
  Received cut;
  result = fetch(server.url("/package"), small, cut);
  EXPECT_FALSE(result.response);
  EXPECT_EQ(result.error, "the answer of " + server.url("/package") + " is over the limit of 1000 bytes");
}

}  // namespace
}  // namespace shell::http
