// The updater's check through the application core, against a loopback update server: the
// address it asks, and how each kind of answer reaches the page.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "plugin_app.h"
#include "reporter_http_server.h"
#include "shell/install_layout.h"
#include "shell/plugins/updater.h"

namespace shell::updater {
namespace {

using namespace std::chrono_literals;
using report::testing::Answer;
using report::testing::HttpServer;
using report::testing::Request;

// The longest a test waits for an answer, and how long the stalled server holds back. It is far
// above the 300 ms timeout of the stalled check, so that timeout ends first.
constexpr auto kPatience = 10s;
// The updater fills in the placeholders before asking; with this fixture's system and version the
// path becomes /update/linux/x86_64/1.10.0.
constexpr const char* kPath = "/update/{{target}}/{{arch}}/{{current_version}}";

// The version set here is the running one that offers are measured against. Endpoints are handed
// in because the server's address is known only at run time.
AppConfig updater_config(Json endpoints, bool active = true) {
  AppConfig c;
  c.product_name = "Test";
  c.version = "1.10.0";
  c.identifier = "test.app";
  c.plugin_settings = {{"updater", {{"active", active}, {"endpoints", std::move(endpoints)}, {"pubkey", "key"}}}};
  return c;
}

// A null `platforms` means the default pair of packages, so this helper cannot make a manifest
// without platforms; the test for that case writes its JSON by hand.
Json manifest(const std::string& version, Json platforms = nullptr) {
  if (platforms.is_null())
    platforms = {{"linux-x86_64", {{"url", "https://update.example/sample.AppImage"}, {"signature", "c2ln"}}},
                 {"windows-x86_64", {{"url", "https://update.example/sample.exe"}, {"signature", "c2ln"}}}};
  return {
      {"version", version}, {"notes", "Faster start"}, {"pub_date", "2026-03-02T10:00:00Z"}, {"platforms", platforms}};
}

// Returns a string reply without the quotes dump() would add, so it can be compared with the plain
// error texts. Any other value is dumped for the failure message.
std::string text_of(const Reply& reply) {
  return reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
}

// Runs commands against an application core whose updater asks the fixture's own server. The
// plugin is told its system is linux on x86_64, so results do not depend on the machine running
// the tests. Derived fixtures change only the endpoints or the active switch.
class UpdaterPluginTest : public ::testing::Test {
protected:
  using Endpoints = std::function<Json(const HttpServer&)>;
  static Json own_server(const HttpServer& server) { return Json::array({server.url(kPath)}); }

  explicit UpdaterPluginTest(const Endpoints& endpoints = own_server, bool active = true) {
    app.emplace(std::vector<Plugin>{plugin({"linux", "x86_64"})}, updater_config(endpoints(server), active));
  }

  // The answer arrives later, so the platform's loop is run until it is there or kPatience has
  // passed. An unanswered command fails the expectation and yields an error reply, which spares
  // callers from reading an empty optional.
  Reply call(const std::string& command, Json args = Json::object()) {
    const auto answer = app->call_later("plugin:updater|" + command, std::move(args));
    EXPECT_TRUE(app->platform.run_until([&] { return answer->has_value(); }, kPatience)) << command << " unanswered";
    return answer->value_or(Reply::error("no answer"));
  }

  void answer(int status, const std::string& body = "") {
    // The handler captures by value because it runs on later requests, after this function's
    // arguments are gone.
    server.answer_with([=](const Request&) { return Answer{status, {{"Content-Type", "application/json"}}, body}; });
  }

  // The server is declared before the app, so it exists when the endpoints are built and outlives
  // the app on destruction.
  HttpServer server;
  std::optional<testing::PluginApp> app;
};

TEST_F(UpdaterPluginTest, NoContentMeansNoUpdate) {
  answer(204);
  const Reply reply = call("check");
  ASSERT_TRUE(reply.ok) << text_of(reply);
  EXPECT_TRUE(reply.value.is_null());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/update/linux/x86_64/1.10.0");
}

TEST_F(UpdaterPluginTest, ANewerVersionIsAnUpdateHandle) {
  const Json offered = manifest("1.11.0");
  answer(200, offered.dump());
  const Reply reply = call("check", {{"headers", {{"X-Channel", "stable"}}}, {"timeout", 5000}});
  ASSERT_TRUE(reply.ok) << text_of(reply);
  ASSERT_TRUE(reply.value.is_object()) << reply.value;
  EXPECT_TRUE(reply.value["rid"].is_number_unsigned());
  EXPECT_EQ(reply.value["currentVersion"], "1.10.0");
  EXPECT_EQ(reply.value["version"], "1.11.0");
  EXPECT_EQ(reply.value["date"], "2026-03-02T10:00:00Z");
  EXPECT_EQ(reply.value["body"], "Faster start");
  // The page also gets the whole manifest as the server sent it, next to the fields picked out
  // above.
  EXPECT_EQ(reply.value["rawJson"], offered);
  EXPECT_EQ(server.requests().at(0).header("X-Channel"), "stable");
}

TEST_F(UpdaterPluginTest, WhatIsNotNewerOrNotForThisSystemIsNoUpdate) {
  // 1.9.9 is older because 9 is less than 10 as a number, although it sorts later as text. A beta
  // comes before its release, and build metadata such as +rebuilt does not make a version newer.
  // The 2.0.0 manifests are newer but offer nothing for this system and architecture, which counts
  // as no update and not as an error.
  const Json cases[] = {
      manifest("1.10.0"),
      manifest("1.9.9"),
      manifest("1.10.0-beta.1"),
      manifest("v1.10.0+rebuilt"),
      manifest("2.0.0", {{"windows-x86_64", {{"url", "https://update.example/sample.exe"}, {"signature", "c2ln"}}}}),
      manifest("2.0.0", {{"linux-aarch64", {{"url", "https://update.example/sample.arm"}, {"signature", "c2ln"}}}}),
  };
  for (const auto& m : cases) {
    answer(200, m.dump());
    const Reply reply = call("check");
    ASSERT_TRUE(reply.ok) << m << ": " << text_of(reply);
    EXPECT_TRUE(reply.value.is_null()) << m;
  }
}

TEST_F(UpdaterPluginTest, ErrorsAndUnusableAnswersFailTheCheck) {
  struct Case {
    int status;
    std::string body;
    std::string error;
  };
  // A missing package address and one with an unusable scheme share one error, while a missing
  // signature has its own. Unlike a manifest that lacks this system, an entry for this system that
  // is incomplete fails the check.
  const Case cases[] = {
      {500, "", "the update server answered the check with status 500"},
      {404, "", "the update server answered the check with status 404"},
      {200, "not json", "the update server's manifest is not a JSON object"},
      {200, Json{{"notes", "x"}}.dump(), "the update server's manifest has no version"},
      {200, manifest("next").dump(), "the update server's manifest has a version that is not a semantic version: next"},
      {200, Json{{"version", "1.11.0"}}.dump(), "the update server's manifest has no platforms"},
      {200, manifest("1.11.0", {{"linux-x86_64", {{"signature", "c2ln"}}}}).dump(),
       "the update server's manifest has no usable package address for linux-x86_64"},
      {200, manifest("1.11.0", {{"linux-x86_64", {{"url", "javascript:alert(1)"}, {"signature", "c2ln"}}}}).dump(),
       "the update server's manifest has no usable package address for linux-x86_64"},
      {200, manifest("1.11.0", {{"linux-x86_64", {{"url", "https://u.example/p"}}}}).dump(),
       "the update server's manifest has no signature for linux-x86_64"},
  };
  for (const auto& c : cases) {
    answer(c.status, c.body);
    const Reply reply = call("check");
    EXPECT_FALSE(reply.ok) << c.body;
    EXPECT_EQ(text_of(reply), c.error);
  }
}

TEST_F(UpdaterPluginTest, InstallingNeedsAHandleOfThisPageAndASelfUpdatingInstall) {
  // The separate steps are refused as not available; only the combined command goes on to look at
  // the rid.
  for (const char* command : {"download", "install"}) {
    const Reply reply = call(command, {{"rid", 1}});
    EXPECT_FALSE(reply.ok) << command;
    EXPECT_EQ(text_of(reply), kNotAvailable);
  }
  Reply reply = call("download_and_install", {{"rid", 1}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(text_of(reply), "no update with rid 1 was found by this page");

  answer(200, manifest("1.11.0").dump());
  const Reply offered = call("check");
  ASSERT_TRUE(offered.ok) << text_of(offered);
  // These tests run from a build tree, which only its builder updates.
  reply = call("download_and_install", {{"rid", offered.value["rid"]}, {"timeout", 20000}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(text_of(reply), kManagedElsewhere);
  reply = call("download_and_install", {{"rid", "one"}});
  EXPECT_FALSE(reply.ok);
}

TEST_F(UpdaterPluginTest, ATimeoutEndsAStalledCheck) {
  server.hold(kPatience);
  // The check's own timeout, in milliseconds, has to end the wait long before the server would
  // answer.
  const Reply reply = call("check", {{"timeout", 300}});
  server.release();
  EXPECT_FALSE(reply.ok);
  EXPECT_TRUE(text_of(reply).starts_with("the update server cannot be reached: ")) << text_of(reply);
  // Only the start of the message and the words "timed out" are fixed; the rest of the wording is
  // left open.
  EXPECT_NE(text_of(reply).find("timed out"), std::string::npos) << text_of(reply);
}

TEST_F(UpdaterPluginTest, TheManifestComesFromTheUpdateServerOnly) {
  HttpServer elsewhere;
  // The other server offers a much newer version, so a followed redirect would show up as an
  // update instead of an error.
  elsewhere.answer_with([](const Request&) { return Answer{200, {}, manifest("9.0.0").dump()}; });
  const std::string away = elsewhere.url("/manifest");
  server.answer_with([&](const Request&) { return Answer{302, {{"Location", away}}, ""}; });
  const Reply reply = call("check");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(text_of(reply), "the update server redirected the check to another server: " + away);
  EXPECT_TRUE(elsewhere.requests().empty());
}

class UnreachableUpdaterTest : public UpdaterPluginTest {
protected:
  UnreachableUpdaterTest()
      : UpdaterPluginTest(
            [](const HttpServer&) { return Json::array({report::testing::refused_url() + "/{{current_version}}"}); }) {}
};

TEST_F(UnreachableUpdaterTest, AServerThatCannotBeReachedFailsTheCheck) {
  const Reply reply = call("check");
  EXPECT_FALSE(reply.ok);
  EXPECT_TRUE(text_of(reply).starts_with("the update server cannot be reached: request to ")) << text_of(reply);
}

class SecondEndpointTest : public UpdaterPluginTest {
protected:
  SecondEndpointTest()
      : UpdaterPluginTest([](const HttpServer& update) {
          // The first address refuses connections, so an update can only come from the second one.
          // A failed endpoint must not end the check while another is left.
          return Json::array({report::testing::refused_url() + "/{{current_version}}", update.url(kPath)});
        }) {}
};

TEST_F(SecondEndpointTest, EndpointsAreTriedInOrder) {
  answer(200, manifest("1.10.1").dump());
  const Reply reply = call("check");
  ASSERT_TRUE(reply.ok) << text_of(reply);
  EXPECT_EQ(reply.value["version"], "1.10.1");
}

class InactiveUpdaterTest : public UpdaterPluginTest {
protected:
  // The endpoint is the working one, so the switch alone accounts for the refusal and for the
  // server seeing no request.
  InactiveUpdaterTest() : UpdaterPluginTest(own_server, false) {}
};

TEST_F(InactiveUpdaterTest, ASwitchedOffUpdaterAsksNobody) {
  const Reply reply = call("check");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(text_of(reply), "the updater is switched off");
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace shell::updater
