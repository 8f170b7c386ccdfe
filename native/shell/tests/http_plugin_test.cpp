// The http plugin's page commands through the application core, against loopback servers:
// what reaches the server, what the page gets back, and what never leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "reporter_http_server.h"
#include "shell/app.h"
#include "shell/fake_platform.h"
#include "shell/plugins/http.h"

namespace shell::http {
namespace {

using namespace std::chrono_literals;
using report::testing::Answer;
using report::testing::HttpServer;
using report::testing::Request;

constexpr auto kPatience = 10s;
const std::vector<std::string> kCommands = {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel",
                                            "fetch_cancel_body"};

AppConfig two_windows() {
  AppConfig c;
  c.product_name = "Test";
  c.identifier = "test.app";
  c.local = {"app", "localhost"};
  for (const char* label : {"page", "other"}) {
    WindowConfig w;
    w.label = label;
    w.url = std::string("/") + label;
    c.windows.push_back(w);
  }
  return c;
}

// As the application's table has it: fetch granted once without a scope and once with the
// scope, the other commands with the scope.
AccessTable fetch_table(const std::string& allowed_pattern, bool scoped = true) {
  AccessTable t;
  const ResolvedGrant plain{{true, ""}, {"page", "other"}, {}, std::nullopt};
  const ResolvedGrant with_scope{{true, ""}, {"page", "other"}, {}, 1};
  for (const auto& c : kCommands) {
    auto& grants = t.allowed["plugin:http|" + c];
    if (c == "fetch") grants.push_back(plain);
    grants.push_back(scoped ? with_scope : plain);
  }
  t.scopes[1] = CommandScope{{Json{{"url", allowed_pattern}}}, {}};
  return t;
}

std::string text_of(const Reply& reply) {
  return reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
}

std::string body_text(const Json& bytes) {
  std::string text;
  for (const auto& b : bytes) text.push_back(static_cast<char>(b.get<int>()));
  return text;
}

// Headers in the shape the pages send: [[name, value]...].
Json pairs(std::initializer_list<std::pair<const char*, const char*>> headers) {
  Json list = Json::array();
  for (const auto& [name, value] : headers) list.push_back(Json::array({name, value}));
  return list;
}

Json bytes_of(std::string_view text) {
  Json list = Json::array();
  for (const char c : text) list.push_back(static_cast<unsigned char>(c));
  return list;
}

class HttpPluginTest : public ::testing::Test {
protected:
  explicit HttpPluginTest(Limits limits = {}, bool scoped = true)
      : table(fetch_table(server.url("/**"), scoped)), app(two_windows(), platform, table) {
    app.add_plugin(plugin(limits));
    app.run();
  }

  // Sends one command and waits for its answer.
  Reply call(const std::string& command, Json args, const std::string& window = "page") {
    const auto answer = later(command, std::move(args), window);
    EXPECT_TRUE(wait(answer)) << command << " was not answered";
    return answer->value_or(Reply::error("no answer"));
  }

  std::shared_ptr<std::optional<Reply>> later(const std::string& command, Json args,
                                              const std::string& window = "page") {
    const Json message = {{"cmd", "plugin:http|" + command}, {"payload", std::move(args)}};
    return platform.send_later(window, message.dump());
  }

  bool wait(const std::shared_ptr<std::optional<Reply>>& answer) {
    return platform.run_until([&] { return answer->has_value(); }, kPatience);
  }

  static Json config(std::string method, std::string url, Json headers = Json::array(), Json data = nullptr) {
    return {{"clientConfig", {{"method", method}, {"url", url}, {"headers", headers}, {"data", data}}}};
  }

  // fetch then fetch_send: the send's answer.
  Reply exchange(Json args, const std::string& window = "page") {
    Reply rid = call("fetch", std::move(args), window);
    if (!rid.ok) return rid;
    return call("fetch_send", {{"rid", rid.value}}, window);
  }

  HttpServer server;
  HttpServer outside;
  FakePlatform platform;
  AccessTable table;
  App app;
};

TEST_F(HttpPluginTest, RequestAndAnswerTravelWhole) {
  server.answer_with([](const Request&) {
    return Answer{201, {{"X-Answer", "one"}, {"Retry-After", "5"}}, "hello", "Created"};
  });
  const Reply sent = exchange(config("POST", server.url("/sentry?x=1"),
                                     pairs({{"Content-Type", "text/plain;charset=UTF-8"}, {"X-Test", "yes"}}),
                                     bytes_of("report body")));
  ASSERT_TRUE(sent.ok) << text_of(sent);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/sentry?x=1");
  EXPECT_EQ(requests[0].body, "report body");
  EXPECT_EQ(requests[0].header("Content-Type"), "text/plain;charset=UTF-8");
  EXPECT_EQ(requests[0].header("X-Test"), "yes");
  EXPECT_FALSE(requests[0].header("Expect"));

  EXPECT_EQ(sent.value["status"], 201);
  EXPECT_EQ(sent.value["statusText"], "Created");
  EXPECT_EQ(sent.value["url"], server.url("/sentry?x=1"));
  const Json headers = sent.value["headers"];
  EXPECT_NE(std::find(headers.begin(), headers.end(), Json::array({"X-Answer", "one"})), headers.end()) << headers;
  EXPECT_NE(std::find(headers.begin(), headers.end(), Json::array({"Retry-After", "5"})), headers.end()) << headers;

  const Reply body = call("fetch_read_body", {{"rid", sent.value["rid"]}});
  ASSERT_TRUE(body.ok) << text_of(body);
  EXPECT_EQ(body_text(body.value), "hello");
  // A body is read once.
  const Reply again = call("fetch_read_body", {{"rid", sent.value["rid"]}});
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(text_of(again), "response " + sent.value["rid"].dump() + " not found");
}

TEST_F(HttpPluginTest, EveryStatusIsAnAnswer) {
  struct Case {
    int status;
    std::string body;
  };
  const Case cases[] = {{200, "{\"update_type\":\"manual\"}"}, {204, ""}, {404, "missing"}, {500, "boom"}};
  for (const auto& c : cases) {
    server.answer_with([&](const Request&) { return Answer{c.status, {}, c.body}; });
    const Reply sent = exchange(config("GET", server.url("/update/type?version=1.10.0")));
    ASSERT_TRUE(sent.ok) << c.status << ": " << text_of(sent);
    EXPECT_EQ(sent.value["status"], c.status);
    const Reply body = call("fetch_read_body", {{"rid", sent.value["rid"]}});
    EXPECT_EQ(body_text(body.value), c.body) << c.status;
  }
}

TEST_F(HttpPluginTest, AddressesOutsideTheScopeNeverLeave) {
  const std::string port = server.url("").substr(std::string("http://127.0.0.1:").size());
  const std::string urls[] = {
      outside.url("/update/type"),
      "https://example.invalid/",
      // Same host, other scheme; an allowed-looking prefix before an at sign.
      "https://127.0.0.1:" + port + "/x",
      "http://127.0.0.1:" + port + "@" + outside.url("/x").substr(7),
      "file:///etc/passwd",
  };
  for (const auto& url : urls) {
    const Reply rid = call("fetch", config("GET", url));
    EXPECT_FALSE(rid.ok) << url;
    EXPECT_EQ(text_of(rid), "url not allowed on the configured scope: " + url);
  }
  EXPECT_TRUE(outside.requests().empty());
  EXPECT_TRUE(server.requests().empty());
}

class UnscopedHttpPluginTest : public HttpPluginTest {
protected:
  UnscopedHttpPluginTest() : HttpPluginTest({}, false) {}
};

TEST_F(UnscopedHttpPluginTest, AGrantWithoutScopeAllowsNoAddress) {
  const std::string url = server.url("/update/type");
  const Reply rid = call("fetch", config("GET", url));
  EXPECT_FALSE(rid.ok);
  EXPECT_EQ(text_of(rid), "url not allowed on the configured scope: " + url);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpPluginTest, RedirectsStayInsideTheScope) {
  const std::string away = outside.url("/stolen");
  server.answer_with([&](const Request& r) {
    if (r.target == "/away") return Answer{302, {{"Location", away}}, ""};
    if (r.target == "/moved") return Answer{303, {{"Location", "/final"}}, ""};
    return Answer{200, {}, r.method + " " + r.target + " " + r.body};
  });

  const Reply refused = exchange(config("GET", server.url("/away"), pairs({{"Authorization", "secret"}})));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(text_of(refused), "url not allowed on the configured scope: " + away);
  EXPECT_TRUE(outside.requests().empty());

  // A POST answered 303 goes on as a GET without its body, as in a browser.
  const Reply moved = exchange(config("POST", server.url("/moved"), Json::array(), bytes_of("data")));
  ASSERT_TRUE(moved.ok) << text_of(moved);
  EXPECT_EQ(moved.value["url"], server.url("/final"));
  EXPECT_EQ(body_text(call("fetch_read_body", {{"rid", moved.value["rid"]}}).value), "GET /final ");

  // To another server inside the scope: followed, without the credentials meant for this one.
  HttpServer second;
  second.answer_with([](const Request&) { return Answer{200, {}, "second"}; });
  table.scopes[1].allow.push_back(Json{{"url", second.url("/**")}});
  const std::string there = second.url("/there");
  server.answer_with([&](const Request& r) {
    if (r.target == "/across") return Answer{307, {{"Location", there}}, ""};
    return Answer{404, {}, ""};
  });
  const Reply across =
      exchange(config("GET", server.url("/across"), pairs({{"Authorization", "secret"}, {"X-Kept", "1"}})));
  ASSERT_TRUE(across.ok) << text_of(across);
  EXPECT_EQ(across.value["url"], there);
  ASSERT_EQ(second.requests().size(), 1u);
  EXPECT_FALSE(second.requests()[0].header("Authorization"));
  EXPECT_EQ(second.requests()[0].header("X-Kept"), "1");
  EXPECT_EQ(server.requests().back().header("Authorization"), "secret");

  server.answer_with([](const Request&) { return Answer{307, {{"Location", "/loop"}}, ""}; });
  const Reply loop = exchange(config("GET", server.url("/loop")));
  EXPECT_FALSE(loop.ok);
  EXPECT_NE(text_of(loop).find("redirected more than 5 times"), std::string::npos) << text_of(loop);
}

TEST_F(HttpPluginTest, HeadersAndMethodsThatCouldReshapeTheRequestAreRefused) {
  struct Case {
    Json args;
    std::string error;
  };
  const std::string url = server.url("/x");
  const Case cases[] = {
      {config("GET", url, pairs({{"X-A", "1\r\nX-Injected: 2"}})), "header X-A holds a line break or NUL"},
      {config("GET", url, {{"X-A", "1\nX-Injected: 2"}}), "header X-A holds a line break or NUL"},
      {config("GET", url, pairs({{"X-A\r\nX-Injected", "2"}})), "is not a token"},
      {config("GET", url, {{"Bad Name", "2"}}), "is not a token"},
      {config("POST", url, {{"Content-Length", "0"}}, bytes_of("x")),
       "header Content-Length is set by the client itself"},
      {config("GET", url, {{"host", "elsewhere"}}), "header host is set by the client itself"},
      {config("GET", url, {{"Transfer-Encoding", "chunked"}}), "is set by the client itself"},
      {config("CONNECT", url), "method CONNECT is not supported"},
      {config("GET\r\nX", url), "is not supported"},
      {config("GET", url, Json::array(), bytes_of("x")), "a GET request cannot have a body"},
      {config("GET", url, {{"X-A", 5}}), "invalid args `clientConfig`"},
      {config("GET", url, Json::array({Json::array({"X-A"})})), "invalid args `clientConfig`"},
      {config("POST", url, Json::array(), {1, 256}), "invalid args `clientConfig`"},
  };
  for (const auto& c : cases) {
    const Reply rid = call("fetch", c.args);
    EXPECT_FALSE(rid.ok) << c.args;
    EXPECT_NE(text_of(rid).find(c.error), std::string::npos) << text_of(rid);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpPluginTest, AnUnreachableServerFailsTheSend) {
  const std::string refused = report::testing::refused_url();
  table.scopes[1].allow.push_back(Json{{"url", refused.substr(0, refused.rfind('/')) + "/**"}});
  const Reply sent = exchange(config("GET", refused));
  EXPECT_FALSE(sent.ok);
  EXPECT_TRUE(text_of(sent).starts_with("request to " + refused + " failed: ")) << text_of(sent);
}

TEST_F(HttpPluginTest, ProxyVariablesChangeNothing) {
  const std::string dead_proxy = report::testing::refused_url();
  const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
  for (const char* name : names) setenv(name, dead_proxy.c_str(), 1);
  server.answer_with([](const Request&) { return Answer{200, {}, "direct"}; });
  const Reply sent = exchange(config("GET", server.url("/x")));
  for (const char* name : names) unsetenv(name);
  ASSERT_TRUE(sent.ok) << text_of(sent);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpPluginTest, CancelEndsAWaitingSend) {
  server.hold(kPatience);
  const Reply rid = call("fetch", config("GET", server.url("/slow")));
  ASSERT_TRUE(rid.ok);
  const auto sent = later("fetch_send", {{"rid", rid.value}});
  ASSERT_TRUE(server.wait_for_requests(1));
  EXPECT_FALSE(sent->has_value());

  EXPECT_TRUE(call("fetch_cancel", {{"rid", rid.value}}).ok);
  ASSERT_TRUE(sent->has_value());
  EXPECT_FALSE((*sent)->ok);
  EXPECT_EQ(text_of(**sent), "request cancelled");
  // Gone for good; cancelling again is no error.
  EXPECT_EQ(text_of(call("fetch_send", {{"rid", rid.value}})), "request " + rid.value.dump() + " not found");
  EXPECT_TRUE(call("fetch_cancel", {{"rid", rid.value}}).ok);
  server.release();
}

TEST_F(HttpPluginTest, ABodyCanBeDroppedUnread) {
  server.answer_with([](const Request&) { return Answer{200, {}, "unwanted"}; });
  const Reply sent = exchange(config("GET", server.url("/x")));
  ASSERT_TRUE(sent.ok);
  EXPECT_TRUE(call("fetch_cancel_body", {{"rid", sent.value["rid"]}}).ok);
  EXPECT_FALSE(call("fetch_read_body", {{"rid", sent.value["rid"]}}).ok);
}

TEST_F(HttpPluginTest, ThePageGoingAwayEndsItsRequests) {
  server.answer_with([](const Request&) { return Answer{200, {}, "kept"}; });
  const Reply done = exchange(config("GET", server.url("/done")));
  ASSERT_TRUE(done.ok);

  server.hold(kPatience);
  const Reply rid = call("fetch", config("GET", server.url("/slow")));
  ASSERT_TRUE(rid.ok);
  const auto sent = later("fetch_send", {{"rid", rid.value}});
  ASSERT_TRUE(server.wait_for_requests(2));

  // The other window's requests are not touched.
  const Reply theirs = call("fetch", config("GET", server.url("/theirs")), "other");
  ASSERT_TRUE(theirs.ok);

  platform.finish_load("page");  // a new document
  ASSERT_TRUE(sent->has_value());
  EXPECT_EQ(text_of(**sent), "the page that made the request went away");
  EXPECT_EQ(text_of(call("fetch_read_body", {{"rid", done.value["rid"]}})),
            "response " + done.value["rid"].dump() + " not found");
  server.release();
  const Reply other = call("fetch_send", {{"rid", theirs.value}}, "other");
  EXPECT_TRUE(other.ok) << text_of(other);
}

TEST_F(HttpPluginTest, IdsBelongToTheWindowThatMadeThem) {
  server.answer_with([](const Request&) { return Answer{200, {}, "mine"}; });
  const Reply rid = call("fetch", config("GET", server.url("/x")));
  ASSERT_TRUE(rid.ok);
  EXPECT_EQ(text_of(call("fetch_send", {{"rid", rid.value}}, "other")), "request " + rid.value.dump() + " not found");
  const Reply sent = call("fetch_send", {{"rid", rid.value}});
  ASSERT_TRUE(sent.ok);
  EXPECT_FALSE(call("fetch_read_body", {{"rid", sent.value["rid"]}}, "other").ok);
  EXPECT_EQ(body_text(call("fetch_read_body", {{"rid", sent.value["rid"]}}).value), "mine");
}

class SmallLimitsTest : public HttpPluginTest {
protected:
  static Limits small() {
    Limits l;
    l.max_body = 16;
    l.max_open_per_window = 2;
    return l;
  }
  SmallLimitsTest() : HttpPluginTest(small()) {}
};

TEST_F(SmallLimitsTest, AnswersAndOpenRequestsAreBounded) {
  server.answer_with([](const Request& r) {
    return Answer{200, {}, r.target == "/big" ? std::string(17, 'x') : "small"};
  });
  const Reply big = exchange(config("GET", server.url("/big")));
  EXPECT_FALSE(big.ok);
  EXPECT_EQ(text_of(big), "the answer of " + server.url("/big") + " is over the limit of 16 bytes");

  // Two unread bodies fill this window's share; reading one frees a place.
  const Reply a = exchange(config("GET", server.url("/a")));
  const Reply b = exchange(config("GET", server.url("/b")));
  ASSERT_TRUE(a.ok && b.ok);
  const Reply third = call("fetch", config("GET", server.url("/c")));
  EXPECT_EQ(text_of(third), "too many requests open in this window (2)");
  ASSERT_TRUE(call("fetch_read_body", {{"rid", a.value["rid"]}}).ok);
  EXPECT_TRUE(call("fetch", config("GET", server.url("/c"))).ok);
}

}  // namespace
}  // namespace shell::http
