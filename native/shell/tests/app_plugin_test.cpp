// The application commands for pages, and events whose member order pages see as given.

#include <gtest/gtest.h>

#include <string>

#include "plugin_app.h"
#include "shell/plugins/app.h"

namespace shell {
namespace {

AppConfig config() {
  AppConfig c;
  c.product_name = "Sample App";
  c.version = "1.10.0";
  c.identifier = "test.sample-app";
  return c;
}

class AppPluginTest : public ::testing::Test {
protected:
  Reply call(const std::string& command, Json args = Json::object()) {
    return f.call("plugin:app|" + command, std::move(args));
  }

  testing::PluginApp f{{app::plugin()}, config()};
  FakePlatform& platform = f.platform;
};

TEST_F(AppPluginTest, NamesAndVersionsComeFromTheConfiguration) {
  EXPECT_EQ(call("version").value, "1.10.0");
  EXPECT_EQ(call("name").value, "Sample App");
  EXPECT_EQ(call("identifier").value, "test.sample-app");
  EXPECT_EQ(call("shell_version").value, app::kShellVersion);
  EXPECT_EQ(call("supports_multiple_windows").value, true);
}
TEST_F(AppPluginTest, SetAppThemeTakesLightDarkOrNull) {
  struct Case {
    Json theme;
    bool ok;
    std::optional<Theme> set;
  };
  const Case cases[] = {{"dark", true, Theme::Dark},
                        {"light", true, Theme::Light},
                        {nullptr, true, std::nullopt},
                        {"Dark", false, {}},
                        {1, false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theme.dump());
    platform.set_app_theme(Theme::Light);
    platform.clear_log();
    const auto reply = call("set_app_theme", {{"theme", c.theme}});
    EXPECT_EQ(reply.ok, c.ok) << reply.value.dump();
    if (c.ok) {
      ASSERT_TRUE(platform.app_theme());
      EXPECT_EQ(*platform.app_theme(), c.set);
    } else {
      EXPECT_TRUE(platform.log_lines("app_theme").empty());
    }
  }
}

TEST_F(AppPluginTest, DefaultWindowIconIsItsPixelsOrNull) {
  EXPECT_EQ(call("default_window_icon").value, nullptr);
  platform.set_default_window_icon(Image{1, 2, {1, 2, 3, 4, 5, 6, 7, 8}});
  EXPECT_EQ(call("default_window_icon").value, (Json{{"width", 1}, {"height", 2}, {"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}}));
}

TEST_F(AppPluginTest, OrderedPayloadsKeepTheirMemberOrderForPages) {
  f.allow("plugin:event|listen");
  ASSERT_TRUE(f.call("plugin:event|listen", {{"event", "e"}, {"handler", 1}}).ok);
  std::vector<Event> heard;
  auto& app = f.app();
  app.listen("e", [&](const Event& e) { heard.push_back(e); });
  OrderedJson payload;
  payload["zqj"] = "desktop";
  payload["area"] = "mau.set";
  ASSERT_TRUE(app.emit_to_ordered("start", "e", payload));
  const auto delivered = platform.dispatched("start");
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_NE(delivered[0].find(R"("payload":{"zqj":"desktop","area":"mau.set"})"), std::string::npos) << delivered[0];
  EXPECT_EQ(Json::parse(delivered[0])["payload"]["area"], "mau.set");  // still one JSON text
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].payload, (Json{{"area", "mau.set"}, {"zqj", "desktop"}}));
}

}  // namespace
}  // namespace shell
