// The window and os plugins through the command channel, on the recording platform.

#include <gtest/gtest.h>

#include "shell/app.h"
#include "shell/fake_platform.h"
#include "shell/plugins/os.h"
#include "shell/plugins/window.h"

namespace shell {
namespace {

// Gives each key the same one-entry list, so the keys differ in name alone. A test that calls a
// further command needs its key in the fixture's list first.
AccessTable grant_all(std::initializer_list<const char*> keys) {
  AccessTable t;
  for (const char* key : keys) t.allowed[key] = {{{true, ""}, {"*"}, {}, std::nullopt}};
  return t;
}

// Runs a real App over the recording platform. Commands go in through call(), and a test then
// reads either the reply or the window state that the platform holds.
class WindowOsPluginTest : public ::testing::Test {
protected:
  WindowOsPluginTest() : app(config(), platform, table) {
    app.add_plugin(window::plugin());
    // The lambda reads the member each time it is called, so a test that changes `locale` later
    // changes the next answer.
    app.add_plugin(os::plugin([this] { return locale; }));
    app.run();
  }

  static AppConfig config() {
    AppConfig c;
    c.local = {"app", "localhost"};
    for (const char* label : {"start", "info"}) {
      WindowConfig w;
      w.label = label;
      w.url = std::string("/") + label;
      // Only "start" begins visible. The label is made a string because == on two char pointers
      // would compare addresses.
      w.visible = std::string(label) == "start";
      c.windows.push_back(w);
    }
    return c;
  }

  // Sends a command as a page of window `from` would: JSON text plus a URL under the local origin
  // set in config(). If no reply comes, the test is marked failed and an error Reply stands in, so
  // callers can read `.ok` and `.value` without checking an optional.
  Reply call(const std::string& from, const std::string& cmd, Json args = Json::object()) {
    const Json message = {{"cmd", cmd}, {"payload", std::move(args)}};
    auto reply = platform.send(from, message.dump(), "app://localhost/" + from);
    EXPECT_TRUE(reply) << cmd;
    return reply.value_or(Reply::error("no answer"));
  }

  FakePlatform platform;
  AccessTable table =
      grant_all({"plugin:window|theme", "plugin:window|set_theme", "plugin:window|hide", "plugin:window|set_closable",
                 "plugin:window|set_resizable", "plugin:window|start_dragging", "plugin:window|is_visible",
                 "plugin:window|current_monitor", "plugin:os|family", "plugin:os|locale"});
  std::optional<std::string> locale = "ja-JP";
  // Declared last because it is built from `platform` and `table`; it is also destroyed first,
  // while those and `locale` still exist.
  App app;
};

TEST_F(WindowOsPluginTest, ThemeIsTheCallersWindowsUnlessALabelIsNamed) {
  EXPECT_EQ(call("start", "plugin:window|theme").value, "light");
  EXPECT_TRUE(call("start", "plugin:window|set_theme", {{"value", "dark"}}).ok);
  EXPECT_EQ(call("start", "plugin:window|theme").value, "dark");
  EXPECT_EQ(call("start", "plugin:window|theme", {{"label", "info"}}).value, "light");
  // A null value clears the window's own theme rather than setting one, which leaves the optional
  // empty.
  EXPECT_TRUE(call("start", "plugin:window|set_theme", {{"value", nullptr}}).ok);
  EXPECT_FALSE(platform.window("start")->theme.has_value());
}

// Each text is matched as a prefix, so a message may go on with details. "Dark" is refused because
// theme names are case-sensitive.
TEST_F(WindowOsPluginTest, RefusesBadArgumentsAndMissingWindows) {
  const std::vector<std::tuple<std::string, Json, std::string>> cases = {
      {"plugin:window|set_theme", {{"value", "Dark"}}, "invalid args `value` for command `set_theme`"},
      {"plugin:window|set_closable", {{"value", "yes"}}, "invalid args `value` for command `set_closable`"},
      {"plugin:window|set_resizable", Json::object(), "invalid args `value` for command `set_resizable`"},
      {"plugin:window|hide", {{"label", 5}}, "invalid args `label` for command `hide`"},
      {"plugin:window|hide", {{"label", "main"}}, "window not found: main"},
  };
  for (const auto& [cmd, args, text] : cases) {
    const Reply r = call("start", cmd, args);
    EXPECT_FALSE(r.ok) << cmd;
    EXPECT_TRUE(r.value.get<std::string>().starts_with(text)) << r.value;
  }
  // The refused hide calls must not fall back to the caller's own window.
  EXPECT_EQ(platform.is_visible("start"), true);
}

TEST_F(WindowOsPluginTest, ChangesReachThePlatform) {
  EXPECT_TRUE(call("start", "plugin:window|set_closable", {{"value", false}}).ok);
  EXPECT_FALSE(platform.window("start")->closable);
  EXPECT_TRUE(call("start", "plugin:window|set_resizable", {{"value", false}}).ok);
  EXPECT_FALSE(platform.window("start")->resizable);
  EXPECT_EQ(call("start", "plugin:window|is_visible").value, true);
  EXPECT_TRUE(call("start", "plugin:window|hide").ok);
  EXPECT_EQ(platform.is_visible("start"), false);
  // "info" was declared hidden, so this shows that the answer follows the calling window.
  EXPECT_EQ(call("info", "plugin:window|is_visible").value, false);
}

// The monitor a window lies on, by its position; another window's by its label.
TEST_F(WindowOsPluginTest, CurrentMonitorIsTheOneThatHoldsTheWindow) {
  platform.screen().set_monitors({{"DP-1", 0, 0, 1920, 1080, 1.0}, {std::nullopt, -1280, 0, 1280, 1024, 2.0}});
  // x = -600 lies between -1280 and 0, and y = 500 is below 1024, so "info" is on the unnamed left
  // monitor.
  ASSERT_TRUE(platform.set_position("info", {-600, 500}));
  EXPECT_EQ(call("start", "plugin:window|current_monitor").value,
            Json::parse(R"({"name":"DP-1","position":{"x":0,"y":0},"size":{"width":1920,"height":1080},)"
                        R"("scaleFactor":1.0})"));
  EXPECT_EQ(call("start", "plugin:window|current_monitor", {{"label", "info"}}).value,
            Json::parse(R"({"name":null,"position":{"x":-1280,"y":0},"size":{"width":1280,"height":1024},)"
                        R"("scaleFactor":2.0})"));
  // x = 5000 is past the right edge at 1920, so no monitor holds the window and the answer is
  // null.
  ASSERT_TRUE(platform.set_position("info", {5000, 0}));
  EXPECT_TRUE(call("start", "plugin:window|current_monitor", {{"label", "info"}}).value.is_null());
  // "start" had a monitor a moment ago; without the screen grabber even its answer becomes null.
  platform.remove_screen_grabber();
  EXPECT_TRUE(call("start", "plugin:window|current_monitor").value.is_null());
}

TEST_F(WindowOsPluginTest, OsAnswersLinuxAndTheLocaleOrNull) {
  EXPECT_EQ(call("start", "plugin:os|family").value, "linux");
  EXPECT_EQ(call("start", "plugin:os|locale").value, "ja-JP");
  locale.reset();
  EXPECT_TRUE(call("start", "plugin:os|locale").value.is_null());
}

// Pages get the facts with their page API, so the first render can use the locale; a tag is
// handed over as JSON text, whatever the environment put in it.
TEST_F(WindowOsPluginTest, PagesAreHandedTheFactsBeforeTheirScriptsRun) {
  const std::string& script = platform.window("start")->spec.scripts.at(0).source;
  EXPECT_NE(script.find("shell.plugins.os = "), std::string::npos);
  EXPECT_NE(script.find(R"(({"family":"linux","locale":"ja-JP"});)"), std::string::npos);

  // In the second case the quotes inside the tag come out as \", so the text stays one string and
  // the call still ends where it should.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, R"(({"family":"linux","locale":null});)"},
      {R"(x"}); alert(1); ({")", R"(({"family":"linux","locale":"x\"}); alert(1); ({\""});)"},
  };
  for (const auto& [tag, call] : cases) {
    const std::string given = os::plugin([tag = tag] { return tag; }).script;
    // Prints only the last 80 characters. The size check keeps the unsigned subtraction from
    // wrapping on a shorter script, which would make substr throw.
    EXPECT_TRUE(given.ends_with(call)) << given.substr(given.size() > 80 ? given.size() - 80 : 0);
  }
}

}  // namespace
}  // namespace shell
