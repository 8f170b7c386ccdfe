// Menu descriptions: finding entries, accelerator texts, and clicks on the recording platform.

#include <gtest/gtest.h>

#include "shell/fake_platform.h"
#include "shell/menu.h"
#include "silent_events.h"

namespace shell {
namespace {

Menu sample() {
  return {
      MenuEntry::item("back", "<"),
      MenuEntry::submenu("File", {MenuEntry::item("open", "Open"), MenuEntry::separator(),
                                  MenuEntry::submenu("Recent", {MenuEntry::item("back", "inner back")}),
                                  MenuEntry::item("quit", "Quit", false)}),
      MenuEntry::submenu("Edit", {MenuEntry::edit_entry(EditCommand::Copy)}),
      MenuEntry::item("help", "Help"),
  };
}

TEST(MenuModel, FindsTheMenusOwnEntriesBeforeThoseOfSubmenus) {
  const Menu menu = sample();
  struct Case {
    const char* id;
    const char* text;  // nullptr: not found
  };
  const Case cases[] = {{"back", "<"},    {"help", "Help"}, {"open", "Open"},
                        {"quit", "Quit"}, {"", nullptr},    {"missing", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const MenuEntry* found = find_menu_entry(menu, c.id);
    if (!c.text) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->text, c.text);
    }
  }
}

TEST(MenuModel, AcceleratorTexts) {
  struct Case {
    const char* text;
    bool valid;
    bool ctrl, shift, alt, super;
    const char* key;
  };
  const Case cases[] = {
      {"Ctrl+C", true, true, false, false, false, "C"},
      {"ctrl+shift+Z", true, true, true, false, false, "Z"},
      {"Control+Alt+Delete", true, true, false, true, false, "Delete"},
      {"Super+F5", true, false, false, false, true, "F5"},
      {"Ctrl++", true, true, false, false, false, "+"},
      {"F10", true, false, false, false, false, "F10"},
      {"Ctrl+", false, false, false, false, false, ""},
      {"Hyper+X", false, false, false, false, false, ""},
      {"", false, false, false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto a = parse_accelerator(c.text);
    ASSERT_EQ(a.has_value(), c.valid);
    if (!a) continue;
    EXPECT_EQ(a->ctrl, c.ctrl);
    EXPECT_EQ(a->shift, c.shift);
    EXPECT_EQ(a->alt, c.alt);
    EXPECT_EQ(a->super, c.super);
    EXPECT_EQ(a->key, c.key);
  }
  for (auto command : {EditCommand::Undo, EditCommand::Redo, EditCommand::Cut, EditCommand::Copy, EditCommand::Paste,
                       EditCommand::SelectAll}) {
    EXPECT_TRUE(parse_accelerator(edit_accelerator(command))) << edit_accelerator(command);
  }
}

// Records the ids the platform reports.
class Heard : public testing::SilentEvents {
public:
  std::vector<std::string> items, trays;
  void on_menu_item(const std::string& id) override { items.push_back(id); }
  void on_tray_activated(const std::string& id) override { trays.push_back(id); }
};

TEST(FakeMenus, OnlyEnabledItemsOfAnExistingBarAreReported) {
  FakePlatform platform;
  Heard heard;
  platform.set_events(&heard);
  WindowSpec spec;
  spec.config.label = "main";
  platform.create_window(spec);
  EXPECT_FALSE(platform.click_menu_item("main", "open"));  // no bar yet
  ASSERT_TRUE(platform.set_menu_bar("main", sample()));
  EXPECT_TRUE(platform.click_menu_item("main", "open"));
  EXPECT_FALSE(platform.click_menu_item("main", "quit"));  // disabled
  EXPECT_FALSE(platform.click_menu_item("main", "File"));  // a submenu title is no item
  ASSERT_TRUE(platform.set_menu_item_enabled("main", "quit", true));
  EXPECT_TRUE(platform.click_menu_item("main", "quit"));
  EXPECT_FALSE(platform.set_menu_item_enabled("main", "missing", true));
  EXPECT_TRUE(platform.click_edit_entry("main", EditCommand::Copy));
  EXPECT_FALSE(platform.click_edit_entry("main", EditCommand::Paste));
  EXPECT_FALSE(platform.set_menu_item_enabled("other", "quit", false));  // no such window
  EXPECT_EQ(heard.items, (std::vector<std::string>{"open", "quit"}));
  EXPECT_EQ(platform.window("main")->edits, std::vector<EditCommand>{EditCommand::Copy});
}

}  // namespace
}  // namespace shell
