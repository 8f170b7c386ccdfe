// The command channel's reader against hostile messages: nesting bombs, NULs, lone surrogates,
// floods of calls, and callers that may call nothing at all.

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/fake_platform.h"

namespace shell {
namespace {

constexpr const char* kLocal = "app://localhost/start";

AccessTable table() {
  AccessTable t;
  t.allowed["hello"] = {{{true, ""}, {"start"}, {}, std::nullopt}};
  return t;
}

AppConfig config() {
  AppConfig c;
  c.product_name = "Test";
  c.local = {"app", "localhost"};
  WindowConfig start;
  start.label = "start";
  start.url = "/start";
  c.windows = {start};
  return c;
}

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string hello_with(const std::string& payload) {
  return R"({"cmd":"hello","payload":)" + payload + "}";
}

class AppChannelTest : public ::testing::Test {
protected:
  explicit AppChannelTest(AppOptions options = {}) : app(config(), platform, access, options) {
    app.set_command_handler({{"hello"}, [this](Invocation& call) {
                               ++runs;
                               if (hold) {
                                 held.push_back(std::move(call));
                               } else {
                                 call.resolve("hi");
                               }
                             }});
    app.run();
  }

  Reply send(const std::string& message, const std::string& url = kLocal, bool main_frame = true) {
    const auto reply = platform.send("start", message, url, main_frame);
    EXPECT_TRUE(reply) << "not answered";
    return reply.value_or(Reply::error("<no answer>"));
  }

  FakePlatform platform;
  AccessTable access = table();
  App app;
  int runs = 0;
  bool hold = false;
  std::list<Invocation> held;
};

std::string text_of(const Reply& reply) {
  return reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
}

TEST_F(AppChannelTest, NestingIsBoundedWhileReading) {
  struct Case {
    const char* name;
    std::string message;
    bool ok;
  };
  const std::vector<Case> cases = {
      // The message object itself is the first level.
      {"128 levels", hello_with(nested(128)), true},
      {"129 levels", hello_with(nested(129)), false},
      {"objects count alike", hello_with(std::string(129, '[') + "{}" + std::string(129, ']')), false},
      {"a bomb of 100,000 arrays", hello_with(nested(100000)), false},
      {"an unclosed bomb", hello_with(std::string(100000, '[')), false},
  };
  for (const auto& c : cases) {
    const Reply reply = send(c.message);
    EXPECT_EQ(reply.ok, c.ok) << c.name << ": " << text_of(reply);
    if (!c.ok && c.message.ends_with("]}")) {
      EXPECT_EQ(text_of(reply), "malformed message: nested deeper than 128 levels") << c.name;
    }
  }
  EXPECT_EQ(runs, 1);
}

TEST_F(AppChannelTest, MalformedMessagesSayWhatIsWrong) {
  struct Case {
    const char* name;
    std::string message;
    std::string says;
  };
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {"NUL after the message", R"({"cmd":"hello"})"s + '\0' + "junk", "malformed message: it holds a NUL character"},
      {"NUL inside a string", R"({"cmd":"hel)"s + '\0' + R"(lo"})", "malformed message: it holds a NUL character"},
      {"lone high surrogate", hello_with(R"({"t":"\ud800"})"), "surrogate U+D800..U+DBFF must be followed by"},
      {"lone low surrogate", hello_with(R"({"t":"\udc00"})"), "surrogate U+DC00..U+DFFF must follow"},
      {"cut short", R"({"cmd":"hel)", "missing closing quote"},
      {"not an object", "[]", "malformed message: expected a JSON object with a command name"},
  };
  for (const auto& c : cases) {
    const Reply reply = send(c.message);
    EXPECT_FALSE(reply.ok) << c.name;
    EXPECT_NE(text_of(reply).find(c.says), std::string::npos) << c.name << ": " << text_of(reply);
    EXPECT_TRUE(text_of(reply).starts_with("malformed message: ")) << c.name;
    EXPECT_LT(text_of(reply).size(), 400u) << c.name;
  }
  EXPECT_EQ(runs, 0);
}

TEST_F(AppChannelTest, ACallerThatMayCallNothingIsRefusedBeforeItsMessageIsRead) {
  const std::string bomb = hello_with(nested(100000));
  struct Case {
    const char* name;
    std::string url;
    bool main_frame;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"foreign page", "https://evil.example/", true, "Commands are not allowed by ACL from this page"},
      {"frame inside a local page", kLocal, false, "Commands are not allowed from a frame inside the page"},
  };
  for (const auto& c : cases) {
    for (const std::string& message : {bomb, std::string("{nope"), hello_with("{}")}) {
      const Reply reply = send(message, c.url, c.main_frame);
      EXPECT_FALSE(reply.ok) << c.name;
      EXPECT_EQ(text_of(reply), c.says) << c.name;
      // The web process answers such a document's later calls itself.
      EXPECT_TRUE(reply.whole_document) << c.name;
    }
  }
  EXPECT_EQ(runs, 0);
}

TEST_F(AppChannelTest, RefusalsThatHangOnTheMessageOrTheMomentAreNotForGood) {
  AccessTable open = table();
  open.check_app_commands = false;
  FakePlatform other;
  App unchecked(config(), other, open, AppOptions{});
  unchecked.run();
  struct Case {
    const char* name;
    std::optional<Reply> reply;
  };
  const std::vector<Case> cases = {
      {"malformed", platform.send("start", "{nope", kLocal, true)},
      {"unknown command", platform.send("start", R"({"cmd":"nope"})", kLocal, true)},
      {"too large", platform.send("start", hello_with('"' + std::string(65u << 20, 'x') + '"'), kLocal, true)},
      // With app commands unchecked, whether a page may call depends on what is registered.
      {"foreign page, app commands unchecked", other.send("start", hello_with("{}"), "https://evil.example/", true)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.reply) << c.name;
    EXPECT_FALSE(c.reply->ok) << c.name;
    EXPECT_FALSE(c.reply->whole_document) << c.name << ": " << text_of(*c.reply);
  }
}

class AppChannelCapTest : public AppChannelTest {
protected:
  AppChannelCapTest() : AppChannelTest(AppOptions{64u << 20, 2}) {}
};

TEST_F(AppChannelCapTest, CallsInFlightPerViewAreCapped) {
  hold = true;
  EXPECT_FALSE(platform.send_later("start", hello_with("{}"), kLocal)->has_value());
  EXPECT_FALSE(platform.send_later("start", hello_with("{}"), kLocal)->has_value());
  const Reply refused = send(hello_with("{}"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(text_of(refused), "too many calls are waiting for an answer");
  EXPECT_FALSE(refused.whole_document);
  EXPECT_EQ(runs, 2);

  held.front().resolve("late");
  held.pop_front();
  const auto again = platform.send_later("start", hello_with("{}"), kLocal);
  EXPECT_FALSE(again->has_value()) << "a freed place takes the next call";
  EXPECT_EQ(runs, 3);
  held.clear();  // dropped calls are answered, and their places freed
  hold = false;
  EXPECT_TRUE(send(hello_with("{}")).ok);
}

}  // namespace
}  // namespace shell
