// Pages in windows with event rules: what they may emit, what their listeners hear and from
// whom, while the rest of the bus stays as the access table grants it.

#include <gtest/gtest.h>

#include "shell/app.h"
#include "shell/fake_platform.h"

namespace shell {
namespace {

// Sends event commands from several windows to an App on a fake platform and checks which ones its
// page event rules let through. The access table grants the whole event bus to the page address
// used here, so a refusal comes from the rules and not from the table. Windows matching viewer-*
// are restricted, while home and desk serve as the unrestricted side. Results are read from three
// places: the reply to the command, native listeners on the app, and the scripts dispatched to
// each window.
constexpr const char* kOther = "https://other.example/page";

AccessTable open_bus() {
  AccessTable t;
  for (const char* key :
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to"}) {
    // Both grants name every window. The second one covers https pages and so matches kOther, from
    // which send makes its calls.
    t.allowed[key] = {{{true, ""}, {"*"}, {}, std::nullopt}, {{false, "https://**"}, {"*"}, {}, std::nullopt}};
  }
  return t;
}

AppConfig config() {
  AppConfig c;
  c.product_name = "Test";
  c.local = {"app", "localhost"};
  for (const char* label : {"home", "desk", "viewer-1", "viewer-2"}) {
    WindowConfig w;
    w.label = label;
    w.url = std::string("/") + label;
    w.visible = true;
    c.windows.push_back(w);
  }
  return c;
}

// Wraps the arguments in the envelope a page would send, with the plugin prefix put before the
// command.
Json call(const std::string& command, Json args) {
  return Json{{"cmd", "plugin:event|" + command}, {"payload", std::move(args)}};
}

class EventRulesTest : public ::testing::Test {
protected:
  EventRulesTest() {
    // In order: the windows the rules cover, the event names their pages may emit, and the events
    // they may listen to with the windows those may come from. So a viewer hears answer, but among
    // pages only from home.
    app.restrict_page_events({{"viewer-*"}, {"moved", "titled"}, {{"answer", {"home"}}}});
    app.run();
  }

  Reply send(const std::string& window, const std::string& command, Json args) {
    const auto reply = platform.send(window, call(command, std::move(args)).dump(), kOther);
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(Reply::error("no answer"));
  }
  bool listen(const std::string& window, const std::string& event, int handler) {
    return send(window, "listen", {{"event", event}, {"handler", handler}}).ok;
  }

  FakePlatform platform;
  // Stands before app, as platform does, because app is constructed from both and must be
  // destroyed before them.
  AccessTable table = open_bus();
  App app{config(), platform, table};
};

TEST_F(EventRulesTest, PagesThereEmitOnlyTheNamedEvents) {
  std::vector<std::string> heard;
  for (const char* name : {"moved", "titled", "secret"}) {
    // Listens natively for secret as well, so an event that slipped past the rules would show up
    // in heard.
    app.listen(name, [&](const Event& e) { heard.push_back(e.name + " from " + e.source.window); });
  }
  EXPECT_TRUE(send("viewer-1", "emit", {{"event", "moved"}, {"payload", 1}}).ok);
  EXPECT_TRUE(send("viewer-2", "emit_to", {{"event", "titled"}, {"target", "home"}, {"payload", 2}}).ok);
  const Reply refused = send("viewer-1", "emit", {{"event", "secret"}, {"payload", 3}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "event secret cannot be emitted from window viewer-1");
  // Aiming at a permitted window does not help: emit_to is held to the same names as emit.
  EXPECT_FALSE(send("viewer-1", "emit_to", {{"event", "secret"}, {"target", "home"}}).ok);
  // Elsewhere the bus is as the access table grants it.
  EXPECT_TRUE(send("home", "emit", {{"event", "secret"}, {"payload", 4}}).ok);
  // One entry for each permitted call. The two refused attempts left nothing behind, and titled
  // was heard natively although it was aimed at home.
  EXPECT_EQ(heard, (std::vector<std::string>{"moved from viewer-1", "titled from viewer-2", "secret from home"}));
}

TEST_F(EventRulesTest, ListenersThereHearOnlyTheNamedEventsFromTheNamedSenders) {
  // The refusal comes when the listener is registered, so the page learns of it instead of waiting
  // for events that never arrive.
  const Reply refused = send("viewer-1", "listen", {{"event", "secret"}, {"handler", 1}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "event secret cannot be listened to in window viewer-1");
  ASSERT_TRUE(listen("viewer-1", "answer", 2));
  ASSERT_TRUE(listen("home", "secret", 3));

  app.emit("secret", "for home");
  app.emit("answer", "native");
  ASSERT_TRUE(send("home", "emit", {{"event", "answer"}, {"payload", "home"}}).ok);
  ASSERT_TRUE(send("home", "emit_to", {{"event", "answer"}, {"target", "viewer-1"}, {"payload", "to one"}}).ok);
  // Senders the feed does not name are not heard there.
  ASSERT_TRUE(send("desk", "emit", {{"event", "answer"}, {"payload", "desk"}}).ok);
  // Accepted for the sender, since desk is unrestricted, yet dropped on the way to the viewer.
  // Both ways of sending need the check, as a targeted event takes its own call.
  ASSERT_TRUE(send("desk", "emit_to", {{"event", "answer"}, {"target", "viewer-1"}, {"payload", "desk"}}).ok);

  std::vector<Json> got;
  for (const auto& d : platform.dispatched("viewer-1")) got.push_back(Json::parse(d)["payload"]);
  // Events emitted by the app itself get through although the feed names only home: the list of
  // senders limits pages, not native code.
  EXPECT_EQ(got, (std::vector<Json>{"native", "home", "to one"}));
  // This is the secret event; home never asked for answer and so gets none of those.
  EXPECT_EQ(platform.dispatched("home").size(), 1u);
}

}  // namespace
}  // namespace shell
