// The tray commands pages may call, on the recording platform.

#include <gtest/gtest.h>

#include "plugin_app.h"
#include "shell/plugins/tray.h"

namespace shell {
namespace {

using testing::PluginApp;

// Each test gets one application core with only the tray plugin loaded, and one icon known by the
// id "tray" that nothing has shown yet.
class TrayPlugin : public ::testing::Test {
protected:
  // The icon is created on the platform directly and the log is cleared afterwards, so a test's
  // log holds only what its own commands caused. Without the clear, whatever creation recorded
  // would upset the exact log comparison and the empty-log check.
  TrayPlugin() {
    p.platform.create_tray({"tray", "", "", false});
    p.platform.clear_log();
  }
  PluginApp p{{tray::plugin()}};
};

TEST_F(TrayPlugin, PageFindsTheIconByIdAndShowsRetitlesAndHidesIt) {
  const Reply rid = p.call("plugin:tray|get_by_id", {{"id", "tray"}});
  ASSERT_TRUE(rid.ok) << rid.value;
  ASSERT_TRUE(rid.value.is_number_unsigned());
  EXPECT_EQ(p.call("plugin:tray|get_by_id", {{"id", "tray"}}).value, rid.value);  // the same number again

  EXPECT_EQ(p.call("plugin:tray|set_visible", {{"rid", rid.value}, {"visible", true}}).value, nullptr);
  EXPECT_EQ(p.platform.is_tray_visible("tray"), true);
  EXPECT_TRUE(p.call("plugin:tray|set_title", {{"rid", rid.value}, {"title", "Sample App"}}).ok);
  // A null title is accepted and reaches the platform as an empty one, which is why the third log
  // line below ends in a space.
  EXPECT_TRUE(p.call("plugin:tray|set_title", {{"rid", rid.value}, {"title", nullptr}}).ok);
  EXPECT_TRUE(p.call("plugin:tray|set_visible", {{"rid", rid.value}, {"visible", false}}).ok);
  EXPECT_EQ(p.platform.log(), (std::vector<std::string>{"tray_show tray", "tray_title tray Sample App",
                                                        "tray_title tray ", "tray_hide tray"}));
}

TEST_F(TrayPlugin, UnknownIconsAndBadArgumentsAreRefusedWithoutTouchingTheIcon) {
  EXPECT_EQ(p.call("plugin:tray|get_by_id", {{"id", "other"}}).value, nullptr);
  const Reply rid = p.call("plugin:tray|get_by_id", {{"id", "tray"}});
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // The rid 99 is a well-formed number and fails at the lookup, while -1 already fails as an
  // argument because it is no u32. A missing key and a value of the wrong type get different
  // texts.
  const Case cases[] = {
      {"plugin:tray|set_visible", {{"rid", 99}, {"visible", true}}, "tray icon not found: 99"},
      {"plugin:tray|set_visible",
       {{"rid", rid.value}, {"visible", "yes"}},
       "invalid args `visible` for command `set_visible`: invalid type: string \"yes\", expected a boolean"},
      {"plugin:tray|set_visible",
       {{"rid", rid.value}},
       "invalid args `visible` for command `set_visible`: command set_visible missing required key visible"},
      {"plugin:tray|set_title",
       {{"rid", -1}, {"title", "x"}},
       "invalid args `rid` for command `set_title`: invalid value: integer `-1`, expected u32"},
      {"plugin:tray|get_by_id", Json::object(),
       "invalid args `id` for command `get_by_id`: command get_by_id missing required key id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Reply reply = p.call(c.command, c.args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, Json(c.error));
  }
  // Two of the cases name the real icon, so the empty log shows that a bad or missing `visible`
  // stops the command before it reaches the platform.
  EXPECT_TRUE(p.platform.log().empty());
  EXPECT_EQ(p.platform.is_tray_visible("tray"), false);
}

}  // namespace
}  // namespace shell
