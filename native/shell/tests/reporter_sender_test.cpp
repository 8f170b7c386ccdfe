// The transport and the sender thread against a loopback server: what goes over the wire,
// and that no capturing thread ever waits for the network.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <latch>
#include <set>
#include <thread>

#include "reporter_envelope_lines.h"
#include "reporter_http_server.h"
#include "shell/reporter.h"
#include "shell/testing/temp_folder.h"

namespace shell::report {
namespace {

using namespace std::chrono_literals;
using testing::event_of;
using testing::HttpServer;
using testing::refused_url;

// Long enough that a wrongly blocking capture would outlast it, never reached otherwise.
constexpr auto kHoldLimit = 20s;
// Half of kHoldLimit, so a wait that hangs on a held request fails here before the server's own
// limit could release it.
constexpr auto kPatience = 10s;

// Without a client of its own, each set of options gets a new one. The address is fixed when the
// options are built, so the server must already be running.
Options options_for(const std::string& url, std::shared_ptr<const HttpClient> client = {}) {
  if (!client) client = std::make_shared<HttpClient>();
  Options options;
  options.release = "sample-test@1.0.0";
  options.environment = "real";
  options.shutdown_timeout = 200ms;
  // The closure keeps one finished transport and hands out a copy on each call, so the factory can
  // run more than once without using up the moved client.
  options.transport = [transport = HttpTransport(url, std::move(client))](const Options&) {
    return std::make_shared<HttpTransport>(transport);
  };
  return options;
}

// Keeps the order in which the server read the requests. A body that yields no JSON object becomes
// a placeholder, so a failed comparison prints something readable instead of throwing on a missing
// field.
std::vector<std::string> messages_of(const std::vector<testing::Request>& requests) {
  std::vector<std::string> messages;
  for (const auto& request : requests) {
    const Json event = event_of(request.body);
    messages.push_back(event.is_object() ? event["message"]["formatted"].get<std::string>() : "<not an envelope>");
  }
  return messages;
}

TEST(ReportSender, PostsThePlainTextEnvelopeToSentryWithNoOtherHeader) {
  HttpServer server;
  // Declared outside the block because it is compared with the event after the reporter is gone.
  std::string id;
  {
    Reporter reporter(options_for(server.url()));
    id = reporter.capture_message("[save_file] Failed to write to file: x", Level::Debug);
    // Capturing only queues the report; this wait is what makes it certain that the request has
    // arrived before the server's list is read.
    EXPECT_TRUE(reporter.shutdown(kPatience));
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/sentry");
  EXPECT_EQ(request.header("Content-Type"), "text/plain;charset=UTF-8");
  std::set<std::string> names;
  for (const auto& [name, value] : request.headers) names.insert(name);
  // An exact match, so a header added by the HTTP library, such as User-Agent or Accept, fails the
  // test. Unlike header(), this comparison is sensitive to case.
  EXPECT_EQ(names, (std::set<std::string>{"Host", "Content-Type", "Content-Length"}));

  const auto lines = testing::envelope_lines(request.body);
  // The event is the last of the three envelope lines, hence index 2 below.
  ASSERT_EQ(lines.size(), 3u);
  const Json event = Json::parse(lines[2]);
  EXPECT_EQ(event["event_id"], id);
  EXPECT_EQ(event["message"]["formatted"], "[save_file] Failed to write to file: x");
  EXPECT_EQ(event["level"], "debug");
  EXPECT_EQ(event["release"], "sample-test@1.0.0");
}

// The variables name an address that refuses connections, so a client that obeyed one of them
// would lose the report and the list at the end would be empty.
TEST(ReportSender, ProxyVariablesChangeNothing) {
  const std::string dead_proxy = refused_url();
  const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
  // Set before the reporter and its client exist, so it makes no difference whether the
  // environment is read at construction or at sending.
  for (const char* name : names) setenv(name, dead_proxy.c_str(), 1);
  setenv("SSL_VERIFY", "false", 1);
  HttpServer server;
  {
    Reporter reporter(options_for(server.url()));
    reporter.capture_message("through no proxy", Level::Error);
    EXPECT_TRUE(reporter.shutdown(kPatience));
  }
  // Removed before the last check so that later tests in this process don't inherit the dead
  // proxy.
  for (const char* name : names) unsetenv(name);
  unsetenv("SSL_VERIFY");
  EXPECT_EQ(messages_of(server.requests()), std::vector<std::string>{"through no proxy"});
}

// A status of 500 is still an answer and comes back as a number. Nothing comes back when there was
// no HTTP exchange: a refused connection, an unparsable address, or a scheme other than HTTP.
TEST(ReportSender, ClientAnswersTheStatusOrNothing) {
  HttpClient client;
  HttpServer ok(200);
  HttpServer failing(500);
  EXPECT_EQ(client.post(ok.url(), "text/plain;charset=UTF-8", "a"), 200);
  EXPECT_EQ(client.post(failing.url(), "text/plain;charset=UTF-8", "b"), 500);
  EXPECT_EQ(client.post(refused_url(), "text/plain;charset=UTF-8", "c"), std::nullopt);
  EXPECT_EQ(client.post("not an address", "text/plain;charset=UTF-8", "d"), std::nullopt);
  EXPECT_EQ(client.post("file:///etc/passwd", "text/plain;charset=UTF-8", "e"), std::nullopt);
  // at() throws on an empty list, so a request that never arrived fails the test instead of
  // reading past the end.
  EXPECT_EQ(ok.requests().at(0).body, "a");
  EXPECT_EQ(failing.requests().at(0).body, "b");
}

TEST(ReportSender, AnErrorStatusChangesNothingForTheNextReport) {
  HttpServer server(500);
  Reporter reporter(options_for(server.url()));
  reporter.capture_message("first", Level::Error);
  // Makes sure the first report has met the server before the second is captured, so the second is
  // sent by a sender that has already been through a 500.
  ASSERT_TRUE(server.wait_for_requests(1));
  reporter.capture_message("second", Level::Error);
  EXPECT_TRUE(reporter.shutdown(kPatience));
  EXPECT_EQ(messages_of(server.requests()), (std::vector<std::string>{"first", "second"}));
}

TEST(ReportSender, RefusedConnectionLosesTheReportAndNothingElse) {
  Reporter reporter(options_for(refused_url()));
  // The id only says that the report was accepted; a failed delivery is not visible here.
  EXPECT_FALSE(reporter.capture_message("lost", Level::Error).empty());
  // Dropped, not kept for a retry that would hold the queue.
  EXPECT_TRUE(reporter.flush(kPatience));
  // A second round shows that the sender is still working after the first failure.
  EXPECT_FALSE(reporter.capture_message("lost too", Level::Error).empty());
  EXPECT_TRUE(reporter.flush(kPatience));
}

TEST(ReportSender, CaptureReturnsWhileTheServerStillHoldsTheRequest) {
  HttpServer server;
  // Must come before the first capture, or the request could be answered at once.
  server.hold(kHoldLimit);
  Reporter reporter(options_for(server.url()));
  reporter.capture_message("first", Level::Error);
  EXPECT_EQ(server.answered(), 0u);
  // Once this returns, the sender is stuck in the first request, so the next capture runs against
  // a busy network.
  ASSERT_TRUE(server.wait_for_requests(1));
  reporter.capture_message("second", Level::Error);
  // A blocking capture would only have come back after the server answered.
  EXPECT_TRUE(server.holding());
  EXPECT_EQ(server.answered(), 0u);
  server.release();
  EXPECT_TRUE(reporter.flush(kPatience));
  EXPECT_EQ(messages_of(server.requests()), (std::vector<std::string>{"first", "second"}));
}

TEST(ReportSender, TwoThreadsCapturingAtOnceMakeTwoRequests) {
  HttpServer server;
  Reporter reporter(options_for(server.url()));
  std::latch start(2);
  auto capture = [&](const char* text) {
    // Neither thread goes on until both have arrived, which makes the two captures overlap.
    start.arrive_and_wait();
    reporter.capture_message(text, Level::Error);
  };
  std::thread one(capture, "[one] from the first thread");
  std::thread two(capture, "[two] from the second thread");
  one.join();
  two.join();
  EXPECT_TRUE(reporter.shutdown(kPatience));
  const auto messages = messages_of(server.requests());
  // The threads may finish in either order, so order is ignored; a multiset still notices a report
  // sent twice, which a set would hide.
  EXPECT_EQ(std::multiset<std::string>(messages.begin(), messages.end()),
            (std::multiset<std::string>{"[one] from the first thread", "[two] from the second thread"}));
}

TEST(ReportSender, TwoThreadsSendingThroughCopiesOfOneTransport) {
  HttpServer server;
  const HttpTransport original(server.url(), std::make_shared<HttpClient>());
  std::latch start(2);
  auto send = [&](const std::string& body) {
    // Copied before the latch, so what overlaps is the sending through the one shared client.
    HttpTransport copy = original;
    start.arrive_and_wait();
    copy.send_envelope(body);
  };
  std::thread one(send, "body one");
  std::thread two(send, "body two");
  one.join();
  two.join();
  std::multiset<std::string> bodies;
  // Read without waiting: both threads have returned from send_envelope, which is expected to last
  // until the exchange is over.
  for (const auto& request : server.requests()) bodies.insert(request.body);
  EXPECT_EQ(bodies, (std::multiset<std::string>{"body one", "body two"}));
}

TEST(ReportSender, TransportFlushAndShutdownReturnWhileAnotherThreadSends) {
  HttpServer server;
  server.hold(kHoldLimit);
  HttpTransport transport(server.url(), std::make_shared<HttpClient>());
  std::thread sender([&] { transport.send_envelope("held"); });
  ASSERT_TRUE(server.wait_for_requests(1));
  // True with no time to wait, although a request is in flight: neither call waits for another
  // thread's send.
  EXPECT_TRUE(transport.flush(0ms));
  EXPECT_TRUE(transport.shutdown(0ms));
  EXPECT_TRUE(server.holding());
  // Released before the join, which would otherwise last until the hold limit.
  server.release();
  sender.join();
}

// With room for three, "oldest", "second" and "third" fill the queue and "newest" pushes out
// "oldest". The report in flight has already left the queue and takes no place in it.
TEST(ReportSender, FullQueueDropsTheOldestPendingReport) {
  HttpServer server;
  server.hold(kHoldLimit);
  Options options = options_for(server.url());
  options.queue_capacity = 3;
  Reporter reporter(std::move(options));
  reporter.capture_message("in flight", Level::Error);
  // Without this wait "in flight" could still be queued, and would then be the one dropped.
  ASSERT_TRUE(server.wait_for_requests(1));
  for (const char* text : {"oldest", "second", "third", "newest"}) reporter.capture_message(text, Level::Error);
  server.release();
  EXPECT_TRUE(reporter.shutdown(kPatience));
  EXPECT_EQ(messages_of(server.requests()), (std::vector<std::string>{"in flight", "second", "third", "newest"}));
}

TEST(ReportSender, ShutdownWaitsForPendingReports) {
  HttpServer server;
  server.hold(kHoldLimit);
  Reporter reporter(options_for(server.url()));
  for (const char* text : {"a", "b", "c"}) reporter.capture_message(text, Level::Error);
  ASSERT_TRUE(server.wait_for_requests(1));
  // Only the first request is known to have arrived; the other two may still be queued, and
  // shutdown has to see them through.
  server.release();
  EXPECT_TRUE(reporter.shutdown(kPatience));
  EXPECT_EQ(messages_of(server.requests()), (std::vector<std::string>{"a", "b", "c"}));
  // Nothing is taken after shutdown.
  EXPECT_TRUE(reporter.capture_message("late", Level::Error).empty());
  EXPECT_TRUE(reporter.flush(kPatience));
  // The flush above would have let a late report through, so an unchanged count shows that it was
  // never queued.
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST(ReportSender, ShutdownAndDestructionReturnByTheirBoundWhenTheServerHangs) {
  HttpServer server;
  server.hold(kHoldLimit);
  {
    Reporter reporter(options_for(server.url()));
    reporter.capture_message("hanging", Level::Error);
    ASSERT_TRUE(server.wait_for_requests(1));
    // 100 ms against a hold of 20 s: the wait must give up, and holding() then shows that it did
    // not end because of an answer.
    EXPECT_FALSE(reporter.shutdown(100ms));
    EXPECT_TRUE(server.holding());
  }
  // The destructor gave up waiting too; its sender finishes on its own once answered.
  EXPECT_TRUE(server.holding());
  EXPECT_EQ(server.answered(), 0u);
  server.release();
}

TEST(ReportSender, OneReporterOwnsTheFatalHandlersAndTheGlobalCapture) {
  const shell::testing::TempFolder folder;
  struct sigaction before {};
  // A null new action only reads the current one; the same call is used below to compare the
  // handler during and after the reporters' lives.
  sigaction(SIGSEGV, nullptr, &before);
  const std::terminate_handler terminate_before = std::get_terminate();
  HttpServer server;
  {
    Options first = options_for(server.url());
    first.capture_fatal = true;
    first.spool_dir = folder.path / "crash";
    // The logger name travels in the event and later tells which reporter took the global capture.
    first.logger = "first";
    Options second = options_for(server.url());
    second.capture_fatal = true;
    second.logger = "second";
    // Both ask for the fatal handlers; the one constructed first is expected to get them.
    Reporter owner(std::move(first));
    Reporter other(std::move(second));
    EXPECT_TRUE(owner.installed());
    EXPECT_FALSE(other.installed());
    struct sigaction during {};
    sigaction(SIGSEGV, nullptr, &during);
    EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
    EXPECT_NE(std::get_terminate(), terminate_before);
    server.hold(kHoldLimit);
    // The free functions name no reporter and go to the installed one.
    capture_message("[global] goes to the owner", Level::Warning);
    ASSERT_TRUE(server.wait_for_requests(1));
    EXPECT_FALSE(flush(50ms));  // the owner's report is still held
    server.release();
    EXPECT_TRUE(flush(kPatience));
  }
  // Gone with their owner: no handler left pointing at a closed folder or a freed reporter.
  struct sigaction after {};
  sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
  EXPECT_EQ(std::get_terminate(), terminate_before);
  capture_message("[global] nobody to take it", Level::Warning);

  const auto requests = server.requests();
  // The capture made after the owner's end must neither crash nor reach the server, so one request
  // remains.
  ASSERT_EQ(requests.size(), 1u);
  const Json event = event_of(requests[0].body);
  EXPECT_EQ(event["logger"], "first");
  EXPECT_EQ(event["level"], "warning");
}

}  // namespace
}  // namespace shell::report
