// Menus that pages build and attach to a window, on the recording platform.

#include <gtest/gtest.h>

#include "plugin_app.h"
#include "shell/plugins/menu.h"

namespace shell {
namespace {

using testing::PluginApp;

TEST(MenuPlugin, ReadsEveryKindOfEntry) {
  const Json items = Json::parse(R"([
    {"id": "back", "text": "<", "enabled": false},
    {"text": "File", "items": [{"id": "open", "text": "Open", "accelerator": "Ctrl+O"}, {"item": "Separator"}]},
    {"text": "Edit", "items": [{"item": "Copy"}, {"item": "SelectAll", "text": "All"}]}
  ])");
  const auto read = menu::read_menu(items);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.menu.size(), 3u);
  EXPECT_EQ(read.menu[0].kind, MenuEntry::Kind::Item);
  EXPECT_FALSE(read.menu[0].enabled);
  const auto& file = read.menu[1];
  ASSERT_EQ(file.kind, MenuEntry::Kind::Submenu);
  ASSERT_EQ(file.entries.size(), 2u);
  EXPECT_EQ(file.entries[0].accelerator, "Ctrl+O");
  EXPECT_EQ(file.entries[1].kind, MenuEntry::Kind::Separator);
  const auto& edit = read.menu[2].entries;
  ASSERT_EQ(edit.size(), 2u);
  EXPECT_EQ(edit[0].edit, EditCommand::Copy);
  EXPECT_EQ(edit[0].text, "");
  EXPECT_EQ(edit[1].edit, EditCommand::SelectAll);
  EXPECT_EQ(edit[1].text, "All");
}

TEST(MenuPlugin, RefusesWhatIsNoMenu) {
  Json deep = Json::array({{{"id", "x"}, {"text", "x"}}});
  for (int i = 0; i < 9; ++i) deep = Json::array({{{"text", "sub"}, {"items", deep}}});
  struct Case {
    Json items;
    const char* error;
  };
  const Case cases[] = {
      {Json::object(), "\"items\" is not a list"},
      {Json::parse(R"([1])"), "an entry is not an object"},
      {Json::parse(R"([{"text": "no id"}])"), "an entry lacks its \"id\""},
      {Json::parse(R"([{"id": "a"}])"), "an entry lacks its \"text\""},
      {Json::parse(R"([{"id": "a", "text": 5}])"), "\"text\" of an entry is not a text"},
      {Json::parse(R"([{"id": "a", "text": "A", "enabled": "yes"}])"), "\"enabled\" of an entry is not a boolean"},
      {Json::parse(R"([{"item": "Quit"}])"), "unknown item \"Quit\""},
      {Json::parse(R"([{"text": "Sub", "items": {}}])"), "\"items\" is not a list"},
      {deep, "submenus nest deeper than 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items.dump());
    const auto read = menu::read_menu(c.items);
    EXPECT_EQ(read.error, c.error);
    EXPECT_TRUE(read.menu.empty());
  }
}

TEST(MenuPlugin, PageAttachesItsMenuToItsWindowOrAnother) {
  PluginApp p{{menu::plugin()}};
  WindowConfig other;
  other.label = "other";
  p.app().create_window(other);
  const Reply rid = p.call("plugin:menu|new", {{"items", Json::parse(R"([{"id": "a", "text": "A"}])")}});
  ASSERT_TRUE(rid.ok) << rid.value;
  EXPECT_EQ(p.call("plugin:menu|set_as_window_menu", {{"rid", rid.value}}).value, nullptr);
  ASSERT_TRUE(p.platform.window("start")->menu_bar);
  EXPECT_EQ(p.platform.window("start")->menu_bar->at(0).id, "a");
  EXPECT_TRUE(p.call("plugin:menu|set_as_window_menu", {{"rid", rid.value}, {"window", "other"}}).ok);
  EXPECT_TRUE(p.platform.window("other")->menu_bar);

  EXPECT_EQ(p.call("plugin:menu|set_as_window_menu", {{"rid", 42}}).value, Json("menu not found: 42"));
  EXPECT_EQ(p.call("plugin:menu|set_as_window_menu", {{"rid", rid.value}, {"window", "nowhere"}}).value,
            Json("window not found: nowhere"));
  EXPECT_EQ(p.call("plugin:menu|new", {{"items", "A"}}).value,
            Json("invalid args `items` for command `new`: \"items\" is not a list"));
}

}  // namespace
}  // namespace shell
