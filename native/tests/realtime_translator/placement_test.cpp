// Centring the language list and the settings panel over the subtitle window: each rectangle
// in logical pixels by its own window's scale, nothing kept on a screen, and the physical
// pixel it lands on rounded half away from zero.

#include <gtest/gtest.h>

#include <limits>

#include "app_fixture.h"
#include "realtime_translator/placement.h"

namespace zarevo::realtime_translator {
namespace {

struct PlacementCase {
  const char* what;
  Frame over;         // the subtitle window, physical
  shell::Size panel;  // the panel's outer size, physical
  double panel_scale;
  shell::Point logical;  // where the panel goes
  shell::Point lands;    // the physical pixel it lands on
};

const PlacementCase kCases[] = {
    {"list", {{100, 200}, {560, 245}, 1}, {240, 316}, 1, {260, 164.5}, {260, 165}},
    {"list on a 1.5 monitor", {{300, 600}, {840, 367.5}, 1.5}, {360, 474}, 1.5, {360, 364.5}, {540, 547}},
    {"settings", {{100, 200}, {560, 245}, 1}, {240, 260}, 1, {260, 192.5}, {260, 193}},
    {"settings at 1.5", {{300, 150}, {900, 450}, 1.5}, {360, 390}, 1.5, {380, 120}, {570, 180}},
    {"settings left of the screen", {{-900, -5}, {560, 245}, 1}, {240, 260}, 1, {-740, -12.5}, {-740, -13}},
    {"settings above the screen's top", {{100, 0}, {560, 245}, 1}, {240, 260}, 1, {260, -7.5}, {260, -8}},
    // Each rectangle by its own scale: the subtitle window at 2, the panel at 1.
    {"mixed scales", {{400, 400}, {1120, 490}, 2}, {240, 260}, 1, {360, 192.5}, {360, 193}},
};

TEST(RealtimeTranslatorPlacement, CentresThePanelOnTheSubtitleWindow) {
  for (const auto& c : kCases) {
    const auto at = centred_position(c.over, {{}, c.panel, c.panel_scale});
    ASSERT_TRUE(at) << c.what;
    EXPECT_DOUBLE_EQ(at->x, c.logical.x) << c.what;
    EXPECT_DOUBLE_EQ(at->y, c.logical.y) << c.what;

    testing::FakeApp f;
    auto& over = f.add("over", true);
    over.position = c.over.position;
    over.size = c.over.size;
    over.scale = c.over.scale;
    auto& panel = f.add("panel");
    panel.position = {5, 5};
    panel.size = c.panel;
    panel.scale = c.panel_scale;
    EXPECT_EQ(centre_over(f.platform, "panel", "over"), std::nullopt) << c.what;
    EXPECT_DOUBLE_EQ(panel.position.x, c.lands.x) << c.what;
    EXPECT_DOUBLE_EQ(panel.position.y, c.lands.y) << c.what;
    // Nothing but the place changes.
    EXPECT_DOUBLE_EQ(panel.size.width, c.panel.width) << c.what;
  }
}

TEST(RealtimeTranslatorPlacement, AScaleThatCannotDivideLeavesThePanelWhereItIs) {
  for (const double bad :
       {0.0, -1.0, 1e-310, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(centred_position({{0, 0}, {560, 245}, bad}, {{}, {240, 260}, 1}), std::nullopt) << bad;
    EXPECT_EQ(centred_position({{0, 0}, {560, 245}, 1}, {{}, {240, 260}, bad}), std::nullopt) << bad;
  }
  testing::FakeApp f;
  f.add("over", true).scale = 0;
  f.add("panel").position = {7, 9};
  EXPECT_TRUE(centre_over(f.platform, "panel", "over"));
  EXPECT_DOUBLE_EQ(f.platform.window("panel")->position.x, 7);
  EXPECT_TRUE(centre_over(f.platform, "panel", "gone"));
  EXPECT_TRUE(f.platform.log_lines("position").empty());
}

}  // namespace
}  // namespace zarevo::realtime_translator
