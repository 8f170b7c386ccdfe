// The frame a window asks for (shadow, focus when shown, title-bar style) reaches the backend
// as declared, for the windows made at start and those made later.

#include <gtest/gtest.h>

#include "plugin_app.h"

namespace shell {
namespace {

struct FrameCase {
  const char* label;
  bool visible;
  bool shadow;
  bool focus;
  TitleBarStyle style;
};

constexpr FrameCase kDeclared[] = {
    {"plain", true, true, true, TitleBarStyle::Visible},
    {"panel", true, false, false, TitleBarStyle::Overlay},
    {"sheet", false, false, true, TitleBarStyle::Transparent},
};

WindowConfig config_of(const FrameCase& c) {
  WindowConfig w;
  w.label = c.label;
  w.url = std::string("/") + c.label;
  w.visible = c.visible;
  w.shadow = c.shadow;
  w.focus = c.focus;
  w.title_bar_style = c.style;
  return w;
}

void expect_frame(testing::PluginApp& p, const FrameCase& c) {
  const FakePlatform::Window* w = p.platform.window(c.label);
  ASSERT_TRUE(w) << c.label;
  EXPECT_EQ(w->shadow, c.shadow) << c.label;
  EXPECT_EQ(w->focus_on_map, c.focus) << c.label;
  EXPECT_EQ(w->title_bar_style, c.style) << c.label;
}

TEST(WindowFrame, DeclaredWindowsGetTheFrameTheyAskFor) {
  AppConfig config;
  for (const auto& c : kDeclared) config.windows.push_back(config_of(c));
  testing::PluginApp p({}, config);
  for (const auto& c : kDeclared) expect_frame(p, c);
  // Shown at start without taking the focus.
  EXPECT_EQ(p.platform.is_visible("panel"), true);
  EXPECT_FALSE(p.platform.window("panel")->focused);
}

TEST(WindowFrame, WindowsMadeLaterGetTheFrameTheyAskFor) {
  testing::PluginApp p({});
  const FrameCase later{"later", true, false, false, TitleBarStyle::Overlay};
  ASSERT_TRUE(p.app().create_window(config_of(later)));
  expect_frame(p, later);
}

}  // namespace
}  // namespace shell
