// The capture arithmetic as tables: capture labels, capture window sizes, the conversions,
// the monitor picked by name, the screen paired with it, the area's scaling and clamping, and
// the pixels it all comes to on layouts of two and three monitors.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "screen_capture/capture_area.h"

namespace zarevo {
namespace {

using shell::Monitor;
using shell::PixelArea;

// Inputs and bounds for the edge rows below: NaN comes out as 0, and whatever lies beyond a type's
// range stops at kMin, kMax or kMaxU.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kMaxU = std::numeric_limits<std::uint32_t>::max();

// Only the prefix decides. What follows the hyphen is not checked, so "capture-" and "capture-x"
// count although capture_label makes only numbered ones.
TEST(CaptureLabels, ThePrefixAtTheStartAndInThisCaseOnly) {
  const struct {
    const char* label;
    bool capture;
  } cases[] = {{"capture-0", true}, {"capture-10", true}, {"capture-", true},    {"capture-x", true},
               {"capture", false},  {"Capture-0", false}, {"CAPTURE-0", false},  {"screen-capture-auth", false},
               {"main", false},     {"", false},          {" capture-0", false}, {"capture_0", false}};
  for (const auto& c : cases) EXPECT_EQ(is_capture_label(c.label), c.capture) << '"' << c.label << '"';
  EXPECT_EQ(capture_label(0), "capture-0");
  EXPECT_EQ(capture_label(10), "capture-10");
}

TEST(CaptureLabels, ASelectionHidesEveryOtherCaptureWindow) {
  // Mixes real capture labels with near misses. The result keeps the order of this list and holds
  // capture windows only, so "main" and "Capture-3" never appear in it.
  const std::vector<std::string> labels = {"main",    "capture-0",           "capture-1", "capture-2",
                                           "capture", "screen-capture-auth", "Capture-3", "capture-"};
  EXPECT_EQ(capture_labels_to_hide(labels, "capture-1"),
            (std::vector<std::string>{"capture-0", "capture-2", "capture-"}));
  // A caller that is no capture window hides all of them, its own label notwithstanding.
  const std::vector<std::string> all = {"capture-0", "capture-1", "capture-2", "capture-"};
  EXPECT_EQ(capture_labels_to_hide(labels, ""), all);
  EXPECT_EQ(capture_labels_to_hide(labels, "main"), all);
  // Differs from "capture-1" in case alone, so it spares no window: capture-1 is hidden as well.
  EXPECT_EQ(capture_labels_to_hide(labels, "CAPTURE-1"), all);
}

// 2560 / 1.5 is 1706.67 and gives 1706; 1366 / 1.25 is 1092.8 and gives 1092, so nothing is
// rounded up. Odd scales follow the conversion rules: dividing by 0 gives infinity and saturates
// at kMaxU, while a negative or NaN quotient becomes 0.
TEST(CaptureWindowSize, IsThePhysicalSizeOverTheScaleCutToWholePixels) {
  const struct {
    std::uint32_t width, height;
    double scale;
    CaptureWindowSize size;
  } cases[] = {
      {1920, 1080, 1.0, {1920, 1080}},   {2560, 1440, 1.5, {1706, 960}},     {1366, 768, 1.25, {1092, 614}},
      {3840, 2160, 2.0, {1920, 1080}},   {1920, 1080, kNaN, {0, 0}},         {1920, 1080, -1.0, {0, 0}},
      {1920, 1080, 0.0, {kMaxU, kMaxU}}, {1920, 1080, 1e-9, {kMaxU, kMaxU}},
  };
  for (const auto& c : cases) {
    const Monitor m{"m", 0, 0, c.width, c.height, c.scale};
    EXPECT_EQ(capture_window_size(m), c.size) << c.width << "x" << c.height << " at " << c.scale;
  }
}

// In C++ a plain cast of a double that does not fit the integer type is undefined behaviour, so
// each edge has its row. 2147483647.9 is already past the signed maximum and saturates there, but
// as unsigned it is simply cut to 2147483647. Below zero the unsigned result is 0.
TEST(Conversions, TruncateTowardZeroAndSaturate) {
  const struct {
    double value;
    std::int32_t signed_value;
    std::uint32_t unsigned_value;
  } cases[] = {
      {1.5, 1, 1},
      {-1.5, -1, 0},
      {-3.75, -3, 0},
      {151.5, 151, 151},
      {kNaN, 0, 0},
      {kInf, kMax, kMaxU},
      {-kInf, kMin, 0},
      {2147483647.9, kMax, 2147483647},
      {2147483648.0, kMax, 2147483648u},
      {-2147483648.0, kMin, 0},
      {-2147483649.0, kMin, 0},
      {4294967295.9, kMax, kMaxU},
      {6e9, kMax, kMaxU},
      {-0.9, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncate_to_int32(c.value), c.signed_value) << c.value;
    EXPECT_EQ(truncate_to_uint32(c.value), c.unsigned_value) << c.value;
  }
}

// The result is an index into the list, or none. "DP-1" stands at 1 and 3, and the lower index
// wins.
TEST(FindMonitor, ByExactNameTheFirstOfTwoAndNeverANamelessOne) {
  const std::vector<Monitor> monitors = {{std::nullopt, 0, 0, 10, 10, 1.0},
                                         {"DP-1", 10, 0, 10, 10, 1.0},
                                         {"HDMI-1", 20, 0, 10, 10, 1.0},
                                         {"DP-1", 30, 0, 10, 10, 1.0},
                                         {"", 40, 0, 10, 10, 1.0}};
  EXPECT_EQ(find_capture_monitor(monitors, "DP-1"), 1u);
  EXPECT_EQ(find_capture_monitor(monitors, "HDMI-1"), 2u);
  EXPECT_EQ(find_capture_monitor(monitors, ""), 4u);  // a present empty name, not the nameless first
  for (const char* name : {"dp-1", "DP-1 ", " DP-1", "DP", "VGA-1"}) {
    EXPECT_EQ(find_capture_monitor(monitors, name), std::nullopt) << '"' << name << '"';
  }
  // A monitor without a name is not the same as one named "": even when it is the only one, an
  // empty search does not find it.
  EXPECT_EQ(find_capture_monitor({{std::nullopt, 0, 0, 10, 10, 1.0}}, ""), std::nullopt);
}

// Builds a screen for the pairing cases, which vary only position and scale. The size and the
// pixel area are filler.
CaptureScreen screen(std::int32_t x, std::int32_t y, float scale) {
  return {x, y, 100, 100, scale, {x, y, 100, 100}};
}

// Each axis is tested on its own: it agrees if the two coordinates are equal, or if the screen's
// coordinate times its scale, cut to an integer, equals the monitor's. At 2.0 the screen at
// 960,540 pairs with 1920,1080. At 1.5 the factor is 1, so 1280 stays 1280 and misses 1920, though
// the exact product would fit.
TEST(FindScreen, PairsByPositionWithTheScaleCutToAnInteger) {
  const struct {
    const char* what;
    CaptureScreen screen;
    std::int32_t mx, my;
    bool paired;
  } cases[] = {
      {"same place, any scale", screen(1920, 0, 1.5f), 1920, 0, true},
      {"same place, NaN scale", screen(-1920, 0, NAN), -1920, 0, true},
      {"half the coordinates at 2.0", screen(960, 540, 2.0f), 1920, 1080, true},
      {"1.5 counts as 1", screen(1280, 0, 1.5f), 1920, 0, false},
      {"2.9 counts as 2", screen(640, 0, 2.9f), 1280, 0, true},
      {"2.9 is not 3", screen(640, 0, 2.9f), 1920, 0, false},
      {"x direct, y scaled", screen(1920, 540, 2.0f), 1920, 1080, true},
      {"left of the primary at 2.0", screen(-960, 0, 2.0f), -1920, 0, true},
      {"NaN counts as 0", screen(5, 7, NAN), 0, 0, true},
      {"scale below 1 counts as 0", screen(5, 7, 0.5f), 0, 0, true},
      {"products wrap around 2^32", screen(1073741824, 0, 4.0f), 0, 0, true},
      {"a huge scale saturates first", screen(1, 0, 1e20f), kMax, 0, true},
      {"neither", screen(100, 100, 1.0f), 0, 0, false},
  };
  // The extreme rows pin down the integer arithmetic. 1073741824 times 4 is 2^32, which wraps to 0
  // and so pairs with a monitor at 0. A scale of 1e20 first saturates to kMax and only then
  // multiplies. NaN and 0.5 become the factor 0, which sends every position to 0,0.
  for (const auto& c : cases) {
    EXPECT_EQ(find_capture_screen({c.screen}, c.mx, c.my).has_value(), c.paired) << c.what;
  }
  // The second screen matches 1920 directly and the third through 960 times 2; the lower index is
  // returned.
  const std::vector<CaptureScreen> two = {screen(0, 0, 1.0f), screen(1920, 0, 1.0f), screen(960, 0, 2.0f)};
  EXPECT_EQ(find_capture_screen(two, 1920, 0), 1u) << "the first that qualifies";
}

TEST(WindowPixels, HoldEveryPixelTheWindowTouches) {
  const struct {
    const char* what;
    shell::Point position;
    shell::Size size;
    std::optional<PixelArea> want;
  } cases[] = {
      {"whole pixels", {10, 5}, {40, 30}, PixelArea{10, 5, 40, 30}},
      {"fractions widen it", {10.5, 5.25}, {40, 30.5}, PixelArea{10, 5, 41, 31}},
      {"left of and above the primary", {-60.5, -10}, {20, 8}, PixelArea{-61, -10, 21, 8}},
      {"empty", {10, 5}, {0, 30}, std::nullopt},
      {"negative size", {10, 5}, {-4, 30}, std::nullopt},
      {"NaN", {kNaN, 5}, {40, 30}, std::nullopt},
      {"infinite", {10, 5}, {kInf, 30}, PixelArea{10, 5, kMaxU, 30}},
  };
  for (const auto& c : cases) EXPECT_EQ(window_pixels(c.position, c.size), c.want) << c.what;
}

// At 1.25 the x of -3 becomes -3.75 and is cut to -3, where rounding down would give -4; the width
// 101 becomes 126.25 and then 126. The comparison with 1 has no tolerance: 1.0000001f is already a
// different float, and NaN equals nothing, so both leave the area as it was.
TEST(FacilityArea, TimesTheMonitorScaleOnlyWhenTheScreenScaleIsExactlyOne) {
  const struct {
    const char* what;
    Area area;
    double monitor_scale;
    float screen_scale;
    Area want;
  } cases[] = {
      {"1.0", {10, 20, 101, 51}, 1.0, 1.0f, {10, 20, 101, 51}},
      {"1.25 truncates toward zero", {-3, 5, 101, 51}, 1.25, 1.0f, {-3, 6, 126, 63}},
      {"1.5", {10, 20, 101, 51}, 1.5, 1.0f, {15, 30, 151, 76}},
      {"2.0", {10, 20, 101, 51}, 2.0, 1.0f, {20, 40, 202, 102}},
      {"huge width saturates", {0, 0, 4000000000u, 1}, 1.5, 1.0f, {0, 0, kMaxU, 1}},
      {"huge x saturates", {2000000000, 0, 1, 1}, 1.5, 1.0f, {kMax, 0, 1, 1}},
      {"huge negative x saturates", {-2000000000, 0, 1, 1}, 1.5, 1.0f, {kMin, 0, 1, 1}},
      {"monitor scale NaN", {10, 20, 101, 51}, kNaN, 1.0f, {0, 0, 0, 0}},
      {"screen scale 1.5: unchanged", {10, 20, 101, 51}, 1.5, 1.5f, {10, 20, 101, 51}},
      {"screen scale NaN: unchanged", {10, 20, 101, 51}, 1.5, NAN, {10, 20, 101, 51}},
      {"screen scale just above 1: unchanged", {10, 20, 101, 51}, 2.0, 1.0000001f, {10, 20, 101, 51}},
  };
  for (const auto& c : cases) EXPECT_EQ(facility_area(c.area, c.monitor_scale, c.screen_scale), c.want) << c.what;
}

TEST(ScreenPixels, ClampsToTheScreenAndScalesByItsOwnFactor) {
  // The last member is the screen's place in pixels. This screen has scale 1, so its own
  // coordinates and its pixels agree.
  const CaptureScreen physical{1920, 0, 1280, 1024, 1.0f, {1920, 0, 1280, 1024}};
  // The same pixels described at scale 2: half the position and half the size.
  const CaptureScreen halved{960, 0, 640, 512, 2.0f, {1920, 0, 1280, 1024}};
  const struct {
    const char* what;
    CaptureScreen screen;
    Area area;
    std::optional<PixelArea> want;
  } cases[] = {
      {"inside", physical, {10, 20, 300, 200}, PixelArea{1930, 20, 300, 200}},
      {"past the right and bottom edges", physical, {1200, 1000, 300, 200}, PixelArea{3120, 1000, 80, 24}},
      {"past the left and top edges", physical, {-5, -7, 10, 10}, PixelArea{1920, 0, 5, 3}},
      {"the whole screen and more", physical, {-10, -10, 4000, 4000}, PixelArea{1920, 0, 1280, 1024}},
      {"wholly right of it", physical, {1280, 0, 10, 10}, std::nullopt},
      {"wholly above it", physical, {0, -10, 10, 10}, std::nullopt},
      {"no width", physical, {0, 0, 0, 10}, std::nullopt},
      {"huge values", physical, {kMax, kMax, kMaxU, kMaxU}, std::nullopt},
      {"the screen's own scale", halved, {10, 20, 300, 200}, PixelArea{1940, 40, 600, 400}},
      {"its own scale, clamped", halved, {600, 500, 300, 200}, PixelArea{3120, 1000, 80, 24}},
  };
  // The area is relative to the screen and is clamped in the screen's units before scaling. On the
  // halved screen, x 600 with width 300 stops at 640, leaving 40 units or 80 pixels, and starts at
  // (960 + 600) * 2 = 3120. An area with nothing left gives none, and so do huge values, whose
  // sums would not fit in 32 bits.
  for (const auto& c : cases) EXPECT_EQ(capture_screen_pixels(c.screen, c.area), c.want) << c.what;
}

// A primary monitor at 1.0, one left of it at 1.5 and one right of it at 2.0.
const std::vector<Monitor> kThree = {
    {"DP-1", 0, 0, 1920, 1080, 1.0},
    {"HDMI-1", -2560, -360, 2560, 1440, 1.5},
    {"DP-2", 1920, 0, 3840, 2160, 2.0},
};

// Runs the whole chain from a monitor's name to pixels. On HDMI-1 at 1.5, x 10 becomes 15 and
// lands at -2560 + 15 = -2545, and the width 101 becomes 151. The area at 1700,950 scales to
// 2550,1425, which leaves 10 by 15 of the monitor's 2560 by 1440 pixels. On DP-2, x -5 with width
// 11 becomes -10 with width 22, so 12 remain after clamping.
TEST(CapturePixels, OnThreeMonitorsAsX11ReportsThem) {
  const auto screens = capture_screens(kThree);
  const struct {
    const char* monitor;
    Area area;
    std::optional<PixelArea> want;
  } cases[] = {
      {"DP-1", {10, 20, 101, 51}, PixelArea{10, 20, 101, 51}},
      {"HDMI-1", {10, 20, 101, 51}, PixelArea{-2545, -330, 151, 76}},
      {"HDMI-1", {1700, 950, 100, 100}, PixelArea{-10, 1065, 10, 15}},  // clamped to its edges
      {"DP-2", {10, 20, 101, 51}, PixelArea{1940, 40, 202, 102}},
      {"DP-2", {-5, 0, 11, 11}, PixelArea{1920, 0, 12, 22}},
      {"DP-3", {10, 20, 101, 51}, std::nullopt},
      {"", {10, 20, 101, 51}, std::nullopt},
      {"DP-1", {1920, 0, 11, 11}, std::nullopt},  // nothing of it on the monitor
  };
  for (const auto& c : cases) {
    // The x value in the message tells apart the rows that share a monitor.
    EXPECT_EQ(capture_pixels(kThree, screens, c.monitor, c.area), c.want) << c.monitor << " " << c.area.x;
  }
}

TEST(CapturePixels, NoneWhenNoScreenLiesAtTheMonitorsPlace) {
  const std::vector<Monitor> two = {kThree[0], kThree[1]};
  // The monitor is found by name, but no screen pairs with its position. The result must be none
  // and not the only screen available, which would capture the wrong place.
  const std::vector<CaptureScreen> elsewhere = {screen(5000, 0, 1.0f)};
  EXPECT_EQ(capture_pixels(two, elsewhere, "DP-1", {0, 0, 11, 11}), std::nullopt);
  EXPECT_EQ(capture_pixels(two, {}, "DP-1", {0, 0, 11, 11}), std::nullopt);
}

}  // namespace
}  // namespace zarevo
