// The application core against the recording platform: the command channel's order of
// checks, the event bus and its sources, windows and their close and exit requests.

#include <gtest/gtest.h>

#include <regex>

#include "shell/app.h"
#include "shell/fake_platform.h"

namespace shell {
namespace {

constexpr const char* kSite = "https://site.example";

ResolvedGrant grant(CallerOrigin origin, std::vector<std::string> windows) {
  return {std::move(origin), std::move(windows), {}, std::nullopt};
}

// Local pages and the site may call "hello" and the event commands from "main"/"start";
// "plugin:echo|say" is denied to everybody.
AccessTable test_table() {
  AccessTable t;
  const std::vector<std::string> windows{"main", "start", "panel-*"};
  for (const char* key : {"hello", "fail", "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
                          "plugin:event|emit_to", "plugin:echo|back"}) {
    t.allowed[key] = {grant({true, ""}, windows), grant({false, std::string(kSite) + "/**"}, windows)};
  }
  t.allowed["plugin:echo|say"] = {grant({true, ""}, windows)};
  t.denied["plugin:echo|say"] = {grant({true, ""}, {"*"})};
  return t;
}

AppConfig test_config() {
  AppConfig c;
  c.product_name = "Test";
  c.version = "1.0.0";
  c.identifier = "test.app";
  c.local = {"app", "localhost"};
  WindowConfig start;
  start.label = "start";
  start.url = "/start";
  start.visible = true;
  WindowConfig info;
  info.label = "info";
  info.url = "/info";
  info.visible = false;
  c.windows = {info, start};
  return c;
}

class AppTest : public ::testing::Test {
protected:
  AppTest() : app(test_config(), platform, table) {
    app.set_command_handler({{"hello", "fail"}, [this](Invocation& call) {
                               calls.push_back(call.command() + " from " + call.caller().window +
                                               (call.caller().local ? " local" : " remote"));
                               if (call.command() == "fail") throw std::runtime_error("boom");
                               call.resolve("hi");
                             }});
    Plugin echo;
    echo.name = "echo";
    echo.script = "window.__echo = 1;";
    echo.commands = {
        {"back", [](Invocation& call, const CommandContext&) { call.resolve(std::get<Json>(call.payload())); }},
        {"say", [](Invocation& call, const CommandContext&) { call.resolve("said"); }}};
    app.add_plugin(echo);
  }

  std::optional<Reply> send(const std::string& label, const std::string& message, std::optional<std::string> url = {},
                            bool main_frame = true) {
    return platform.send(label, message, std::move(url), main_frame);
  }

  FakePlatform platform;
  AccessTable table = test_table();
  App app;
  std::vector<std::string> calls;
};

Json call(const std::string& cmd, Json payload = Json::object()) {
  return Json{{"cmd", cmd}, {"payload", std::move(payload)}};
}

TEST_F(AppTest, StartsWithTheVisibleWindowLoadedAndTheOthersDeferredUntilItsPageHasPainted) {
  app.run();
  ASSERT_EQ(platform.log_lines("create").size(), 2u);
  EXPECT_EQ(platform.log_lines("create")[0], "create start app://localhost/start");
  EXPECT_EQ(platform.log_lines("create")[1], "create info (deferred)");
  EXPECT_TRUE(platform.log_lines("load").empty());
  EXPECT_EQ(platform.is_visible("start"), true);
  EXPECT_EQ(platform.is_visible("info"), false);

  platform.finish_load("start");
  EXPECT_EQ(platform.log_lines("await_paint"), std::vector<std::string>{"await_paint start"});
  EXPECT_TRUE(platform.log_lines("load").empty());
  platform.paint("start");
  EXPECT_EQ(platform.log_lines("load"), std::vector<std::string>{"load app://localhost/info info"});
  // Neither the wait's end nor a later load of the first page loads them again.
  EXPECT_EQ(platform.timer_count(), 0u);
  platform.finish_load("start");
  platform.paint("start");
  EXPECT_EQ(platform.log_lines("load").size(), 1u);
}

TEST_F(AppTest, AWaitingWindowThatGotItsPageMeanwhileIsNotLoadedAgain) {
  app.run();
  platform.finish_load("start");
  ASSERT_TRUE(platform.load_url("info", "app://localhost/info"));  // shown early, say
  platform.paint("start");
  EXPECT_EQ(platform.log_lines("load"), std::vector<std::string>{"load app://localhost/info info"});
}

TEST_F(AppTest, AFirstPageThatNeverPaintsHoldsTheOthersBackOnlyForAWhile) {
  app.run();
  platform.finish_load("start");
  platform.finish_load("start");  // loaded again while waiting: still one wait
  EXPECT_EQ(platform.log_lines("await_paint").size(), 1u);
  ASSERT_EQ(platform.timer_count(), 1u);
  EXPECT_TRUE(platform.log_lines("load").empty());
  platform.fire_timers();
  EXPECT_EQ(platform.log_lines("load"), std::vector<std::string>{"load app://localhost/info info"});
  EXPECT_EQ(platform.timer_count(), 0u);
  platform.paint("start");
  EXPECT_EQ(platform.log_lines("load").size(), 1u);
}

TEST_F(AppTest, AWindowWithoutATitleIsNamedAfterTheProduct) {
  WindowConfig titled;
  titled.label = "titled";
  titled.url = "/titled";
  titled.title = "Own title";
  app.run();
  ASSERT_TRUE(app.create_window(titled));
  EXPECT_EQ(platform.window("start")->spec.config.title, "Test");
  EXPECT_EQ(platform.window("titled")->spec.config.title, "Own title");
}

TEST_F(AppTest, PageScriptsCarryTheWindowLabelAndThePluginScripts) {
  app.run();
  const auto* w = platform.window("info");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->spec.scripts.size(), 1u);
  const auto& script = w->spec.scripts[0].source;
  EXPECT_NE(script.find(R"("currentWindow":{"label":"info"})"), std::string::npos);
  EXPECT_NE(script.find("window.__echo = 1;"), std::string::npos);
  EXPECT_TRUE(w->spec.local);
}

// A pattern the web view would accept and never match leaves the script silently unrun:
// the window is refused instead.
TEST_F(AppTest, InitScriptsTakeTheirPatternsToTheWebViewAndBadOnesRefuseTheWindow) {
  app.run();
  WindowConfig w;
  w.label = "scripted";
  w.url = "/scripted";
  w.init_scripts = {{"a()", {"https://site.test/*"}}, {"b()", {}}};
  ASSERT_TRUE(app.create_window(w));
  const auto& scripts = platform.window("scripted")->spec.scripts;
  ASSERT_EQ(scripts.size(), 3u);  // after the page API
  EXPECT_EQ(scripts[1].source, "a()");
  EXPECT_EQ(scripts[1].only_on, std::vector<std::string>{"https://site.test/*"});
  EXPECT_TRUE(scripts[2].only_on.empty());
  EXPECT_EQ(platform.scripts_run_on("scripted", "https://other.test/").size(), 2u);

  w.label = "ported";
  w.init_scripts = {{"a()", {"https://site.test:8443/*"}}};
  EXPECT_FALSE(app.create_window(w));
  EXPECT_FALSE(platform.window("ported"));
}

struct ChannelCase {
  const char* name;
  std::string message;
  std::string url;
  bool main_frame;
  bool ok;
  Json value;
};

TEST_F(AppTest, ChecksInOrderFrameThenNameThenAccessThenHandler) {
  app.run();
  const std::string local = "app://localhost/start";
  const std::vector<ChannelCase> cases = {
      {"allowed local call", call("hello").dump(), local, true, true, "hi"},
      {"allowed remote call", call("hello").dump(), std::string(kSite) + "/x", true, true, "hi"},
      // Decided before the message is read.
      {"subframe", call("hello").dump(), local, false, false, "Commands are not allowed from a frame inside the page"},
      {"a caller with no grant at all", call("no_such").dump(), "https://evil.example/", true, false,
       "Commands are not allowed by ACL from this page"},
      {"case differs", call("Hello").dump(), local, true, false, "Command Hello not found"},
      {"trailing blank", call("hello ").dump(), local, true, false, "Command hello  not found"},
      {"unknown plugin command", call("plugin:echo|nope").dump(), local, true, false,
       "Command plugin:echo|nope not found"},
      {"foreign origin", call("hello").dump(), "https://evil.example/", true, false,
       "Commands are not allowed by ACL from this page"},
      {"look-alike of the local origin", call("hello").dump(), "app://localhost.evil/", true, false,
       "Commands are not allowed by ACL from this page"},
      {"local scheme on another port", call("hello").dump(), "app://localhost:8080/", true, false,
       "Commands are not allowed by ACL from this page"},
      // The engine keeps these spellings apart from the local origin.
      {"local host in capitals", call("hello").dump(), "app://LOCALHOST/start", true, false,
       "Commands are not allowed by ACL from this page"},
      {"local host percent-encoded", call("hello").dump(), "app://%6cocalhost/start", true, false,
       "Commands are not allowed by ACL from this page"},
      {"denied wins", call("plugin:echo|say").dump(), local, true, false, "Command plugin:echo|say not allowed by ACL"},
      {"plugin command", call("plugin:echo|back", {{"a", 1}}).dump(), local, true, true, Json{{"a", 1}}},
      {"handler throws", call("fail").dump(), local, true, false, "Command fail failed: boom"},
      {"not json", "{nope", local, true, false,
       "malformed message: parse error at line 1, column 3: syntax error while parsing object key - invalid literal; "
       "last read: '{no'; expected string literal"},
      {"no command", R"({"payload":{}})", local, true, false,
       "malformed message: expected a JSON object with a command name"},
      {"command not a string", R"({"cmd":5})", local, true, false,
       "malformed message: expected a JSON object with a command name"},
  };
  for (const auto& c : cases) {
    const auto reply = send("start", c.message, c.url, c.main_frame);
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ(reply->ok, c.ok) << c.name;
    EXPECT_EQ(reply->value, c.value) << c.name;
  }
}

TEST_F(AppTest, AWindowOutsideTheGrantIsRefused) {
  app.run();
  const auto reply = send("info", call("hello").dump(), "app://localhost/info");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->value, "Commands are not allowed by ACL from this page");
  EXPECT_TRUE(calls.empty());
}

TEST_F(AppTest, TheCallerIsTheNativeSidesNotThePagesClaim) {
  app.run();
  // A page that names another window or claims to be local changes nothing.
  const Json forged = {{"cmd", "hello"}, {"payload", Json::object()}, {"window", "start"}, {"local", true}};
  send("start", forged.dump(), "https://evil.example/");
  EXPECT_TRUE(calls.empty());
  send("start", call("hello").dump(), "app://localhost/");
  EXPECT_EQ(calls, std::vector<std::string>{"hello from start local"});
}

TEST_F(AppTest, TheCallerIsTheDocumentsOwnOriginNotItsFramesAddress) {
  app.run();
  const std::string site = std::string(kSite) + "/x";
  struct Case {
    const char* name;
    std::string url;
    std::string origin;
  };
  // The address is the frame's (the next page's while a navigation is pending, or the one
  // that failed); the origin is the document's.
  const std::vector<Case> refused = {
      {"foreign document, frame on its way to the site", site, "https://evil.example"},
      {"foreign document, frame on its way to a local page", "app://localhost/start", "https://evil.example"},
      {"error page of a site address", site, "null"},
      {"error page of a local address", "app://localhost/start", "null"},
      {"blank document of the site", "about:blank", kSite},
      {"no origin given", site, ""},
  };
  for (const auto& c : refused) {
    const auto reply = platform.send("start", call("hello").dump(), c.url, true, c.origin);
    ASSERT_TRUE(reply) << c.name;
    EXPECT_FALSE(reply->ok) << c.name;
  }
  EXPECT_TRUE(calls.empty());
  platform.send("start", call("hello").dump(), site, true, kSite);
  platform.send("start", call("hello").dump(), "app://localhost/start", true, "app://localhost");
  EXPECT_EQ(calls, (std::vector<std::string>{"hello from start remote", "hello from start local"}));
}

TEST(AppDevelopmentServer, CountsAsLocalOnlyAtItsExactOrigin) {
  FakePlatform platform;
  AccessTable t = test_table();
  AppConfig c = test_config();
  c.dev_url = "http://localhost:1420";
  App app(c, platform, t);
  std::vector<std::string> seen;
  app.set_command_handler({{"hello"}, [&](Invocation& inv) {
                             seen.push_back(inv.caller().local ? "local" : "remote");
                             inv.resolve();
                           }});
  app.run();
  EXPECT_EQ(platform.window("start")->spec.url, "http://localhost:1420/start");
  EXPECT_TRUE(platform.window("start")->spec.local);
  for (const char* url : {"http://localhost:1420/setting", "http://localhost:1421/", "https://localhost:1420/",
                          "http://localhost.evil:1420/"}) {
    platform.send("start", call("hello").dump(), url);
  }
  EXPECT_EQ(seen, std::vector<std::string>{"local"});
}

TEST_F(AppTest, OversizedMessagesAreRefusedWithoutParsing) {
  FakePlatform small;
  AccessTable t = test_table();
  App tiny(test_config(), small, t, AppOptions{64});
  tiny.run();
  const auto reply = small.send("start", call("hello", {{"pad", std::string(100, 'x')}}).dump(), "app://localhost/");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_NE(reply->value.get<std::string>().find("over the limit of 64"), std::string::npos);
}

TEST_F(AppTest, BytesPayloadsReachTheHandlerAsBytes) {
  std::optional<Bytes> seen;
  app.set_command_handler({{"hello"}, [&](Invocation& c) {
                             if (auto* b = std::get_if<Bytes>(&c.payload())) seen = *b;
                             c.resolve();
                           }});
  app.run();
  send("start", R"({"cmd":"hello","bytes":"AAEC/w=="})", "app://localhost/");
  ASSERT_TRUE(seen);
  EXPECT_EQ(*seen, (Bytes{0, 1, 2, 255}));
}

TEST_F(AppTest, AnUnansweredCallIsAnsweredWhenDropped) {
  app.set_command_handler({{"hello"}, [](Invocation&) {}});
  app.run();
  const auto reply = send("start", call("hello").dump(), "app://localhost/");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->value, "Command hello ended without an answer");
}

// --- events ----------------------------------------------------------------------------

TEST_F(AppTest, PageEventsReachPageAndNativeListenersWithTheirSource) {
  app.run();
  std::vector<Event> heard;
  app.listen("ping", [&](const Event& e) { heard.push_back(e); });
  const auto listened =
      send("start", call("plugin:event|listen", {{"event", "ping"}, {"handler", 7}}).dump(), "app://localhost/start");
  ASSERT_TRUE(listened && listened->ok);

  const auto emitted = send("start", call("plugin:event|emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}).dump(),
                            std::string(kSite) + "/page");
  ASSERT_TRUE(emitted && emitted->ok);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FALSE(heard[0].source.native);
  EXPECT_EQ(heard[0].source.window, "start");
  EXPECT_EQ(heard[0].source.url, std::string(kSite) + "/page");
  EXPECT_FALSE(heard[0].source.local);
  EXPECT_EQ(heard[0].payload, (Json{{"n", 1}}));

  const auto delivered = platform.dispatched("start");
  ASSERT_EQ(delivered.size(), 1u);
  const Json d = Json::parse(delivered[0]);
  EXPECT_EQ(d["handler"], 7);
  EXPECT_EQ(d["event"], "ping");
  EXPECT_EQ(d["payload"], (Json{{"n", 1}}));
  EXPECT_EQ(d["source"]["window"], "start");
}

// The page API drops a delivery without the key its page script was given, so a page's own
// scripts cannot pose as the shell; every delivery carries it, native or page-sent.
TEST_F(AppTest, EveryDeliveryCarriesTheKeyGivenToThePageApiOnly) {
  app.run();
  const auto& script = platform.window("start")->spec.scripts.at(0).source;
  std::smatch found;
  ASSERT_TRUE(std::regex_search(script, found, std::regex(R"re(\}\}, "([0-9a-f]{32})"\);\n)re")))
      << script.substr(0, 200);
  const std::string key = found[1];
  EXPECT_EQ(script.find(key), script.rfind(key));  // given once, to the page API's closure

  ASSERT_TRUE(send("start", call("plugin:event|listen", {{"event", "e"}, {"handler", 1}}).dump(), "app://localhost/"));
  app.emit("e", 1);
  ASSERT_TRUE(send("start", call("plugin:event|emit", {{"event", "e"}, {"payload", 2}}).dump(), "app://localhost/"));
  const auto delivered = platform.dispatched("start");
  ASSERT_EQ(delivered.size(), 2u);
  for (const auto& d : delivered) EXPECT_EQ(Json::parse(d)["key"], key) << d;
  EXPECT_EQ(Json::parse(delivered[0])["source"], (Json{{"kind", "native"}}));
  EXPECT_EQ(Json::parse(delivered[1])["source"],
            (Json{{"kind", "page"}, {"window", "start"}, {"url", "app://localhost/"}}));
}

TEST_F(AppTest, EmitToReachesOnlyTheNamedWindow) {
  app.run();
  platform.finish_load("start");
  ASSERT_TRUE(send("start", call("plugin:event|listen", {{"event", "e"}, {"handler", 1}}).dump(), "app://localhost/"));
  table.allowed["plugin:event|listen"][0].windows.push_back("info");
  ASSERT_TRUE(send("info", call("plugin:event|listen", {{"event", "e"}, {"handler", 2}}).dump(), "app://localhost/"));
  app.emit_to("info", "e", 5);
  EXPECT_TRUE(platform.dispatched("start").empty());
  ASSERT_EQ(platform.dispatched("info").size(), 1u);
  app.emit("e", 6);
  EXPECT_EQ(platform.dispatched("start").size(), 1u);
  EXPECT_EQ(platform.dispatched("info").size(), 2u);
}

TEST_F(AppTest, ReservedNamesAreForNativeCodeOnly) {
  app.reserve_event_prefix("deep-link://");
  app.run();
  std::vector<std::string> heard;
  app.listen("deep-link://new-url", [&](const Event& e) { heard.push_back(e.payload.dump()); });
  const auto reply =
      send("start", call("plugin:event|emit", {{"event", "deep-link://new-url"}, {"payload", "x"}}).dump(),
           "app://localhost/");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_TRUE(heard.empty());
  app.emit("deep-link://new-url", "y");
  EXPECT_EQ(heard, std::vector<std::string>{"\"y\""});
}

TEST_F(AppTest, AMovedWindowHearsWhereItWentAndNoPageCanSaySo) {
  app.run();
  platform.finish_load("start");
  table.allowed["plugin:event|listen"][0].windows.push_back("info");
  for (const char* label : {"start", "info"}) {
    ASSERT_TRUE(send(label, call("plugin:event|listen", {{"event", "window://moved"}, {"handler", 1}}).dump(),
                     "app://localhost/"));
  }
  ASSERT_TRUE(platform.move_window("start", {-20, 310}));
  const auto delivered = platform.dispatched("start");
  ASSERT_EQ(delivered.size(), 1u);
  const Json moved = Json::parse(delivered[0]);
  EXPECT_EQ(moved["payload"], (Json{{"x", -20}, {"y", 310}}));
  EXPECT_EQ(moved["source"], (Json{{"kind", "native"}}));
  EXPECT_TRUE(platform.dispatched("info").empty());

  const auto forged = send(
      "info", call("plugin:event|emit_to", {{"event", "window://moved"}, {"target", "start"}, {"payload", 1}}).dump(),
      "app://localhost/");
  ASSERT_TRUE(forged);
  EXPECT_FALSE(forged->ok);
  EXPECT_EQ(platform.dispatched("start").size(), 1u);
}

TEST_F(AppTest, BadEventArgumentsAreRefused) {
  app.run();
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"event", "bad name"}, {"handler", 1}}, "invalid args `event` for command `listen`"},
      {{{"event", ""}, {"handler", 1}}, "invalid args `event` for command `listen`"},
      {{{"event", "ok"}}, "invalid args `handler` for command `listen`"},
      {{{"event", "ok"}, {"handler", "1"}}, "invalid args `handler` for command `listen`"},
  };
  for (const auto& [args, text] : cases) {
    const auto reply = send("start", call("plugin:event|listen", args).dump(), "app://localhost/");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_TRUE(reply->value.get<std::string>().starts_with(text)) << reply->value;
  }
  const auto no_target = send("start", call("plugin:event|emit_to", {{"event", "e"}}).dump(), "app://localhost/");
  ASSERT_TRUE(no_target);
  EXPECT_FALSE(no_target->ok);
}

TEST_F(AppTest, ANewDocumentDropsTheOldDocumentsListeners) {
  app.run();
  ASSERT_TRUE(send("start", call("plugin:event|listen", {{"event", "e"}, {"handler", 1}}).dump(), "app://localhost/"));
  platform.finish_load("start");
  app.emit("e", 1);
  EXPECT_TRUE(platform.dispatched("start").empty());
}

TEST_F(AppTest, UnlistenStopsDeliveryOnlyForTheCallersWindow) {
  app.run();
  const auto id =
      send("start", call("plugin:event|listen", {{"event", "e"}, {"handler", 1}}).dump(), "app://localhost/");
  ASSERT_TRUE(id && id->ok);
  table.allowed["plugin:event|unlisten"][0].windows.push_back("info");
  send("info", call("plugin:event|unlisten", {{"event", "e"}, {"eventId", id->value}}).dump(), "app://localhost/");
  app.emit("e", 1);
  EXPECT_EQ(platform.dispatched("start").size(), 1u);
  send("start", call("plugin:event|unlisten", {{"event", "e"}, {"eventId", id->value}}).dump(), "app://localhost/");
  app.emit("e", 2);
  EXPECT_EQ(platform.dispatched("start").size(), 1u);
}

// --- windows and exit ------------------------------------------------------------------

TEST_F(AppTest, CloseAndExitRequestsCanBePrevented) {
  app.on_window_event([](const WindowEvent& e) {
    if (e.kind == WindowEventKind::CloseRequested && e.label == "info") e.close->prevent();
  });
  bool keep_running = true;
  app.on_exit_request([&](ExitRequest& r) {
    if (keep_running) r.prevent();
  });
  std::vector<std::string> destroyed;
  app.on_window_event([&](const WindowEvent& e) {
    if (e.kind == WindowEventKind::Destroyed) destroyed.push_back(e.label);
  });
  app.run();
  EXPECT_FALSE(platform.user_close("info"));
  EXPECT_TRUE(platform.has_window("info"));
  EXPECT_TRUE(platform.user_close("start"));
  EXPECT_EQ(destroyed, std::vector<std::string>{"start"});

  EXPECT_FALSE(platform.end_session());
  EXPECT_FALSE(platform.exit_code());
  keep_running = false;
  app.request_exit(3);
  EXPECT_EQ(platform.exit_code(), 3);
}

TEST_F(AppTest, ExitRequestsSayWhetherTheApplicationOrTheSystemAsked) {
  std::vector<std::pair<int, ExitOrigin>> heard;
  app.on_exit_request([&](ExitRequest& r) {
    heard.emplace_back(r.code, r.origin);
    r.prevent();
  });
  app.run();
  app.request_exit(4);
  platform.end_session(5);
  EXPECT_EQ(heard, (std::vector<std::pair<int, ExitOrigin>>{{4, ExitOrigin::Application}, {5, ExitOrigin::System}}));
  EXPECT_FALSE(platform.exit_code());
}

TEST_F(AppTest, RunTimeWindowsGetTheirOwnScriptsAndAreNotCreatedTwice) {
  app.run();
  WindowConfig main;
  main.label = "main";
  main.url = "https://site.example/login";
  EXPECT_TRUE(app.create_window(main));
  EXPECT_FALSE(app.create_window(main));
  const auto* w = platform.window("main");
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->spec.local);
  EXPECT_EQ(w->spec.url, "https://site.example/login");
}

}  // namespace
}  // namespace shell
