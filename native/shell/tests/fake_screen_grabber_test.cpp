// The recording grabber that feature tests run on: several monitors, one of them left of and
// above the primary, cut out of one picture of the virtual screen.

#include <gtest/gtest.h>

#include "shell/fake_screen_grabber.h"

namespace shell {
namespace {

// Each pixel tells where it is: R, G the low bytes of its x and y on the virtual screen.
Image desktop(std::int32_t left, std::int32_t top, int width, int height) {
  // Four bytes for each pixel, rows from top to bottom without padding. The cast widens before
  // multiplying, so the product is not computed in int.
  Image image{width, height, Bytes(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      auto* p = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      // The cast keeps the value modulo 256, so negative positions wrap: x = -300 is stored as 212
      // and x = -1 as 255.
      p[0] = static_cast<std::uint8_t>(left + x);
      p[1] = static_cast<std::uint8_t>(top + y);
      // With left at -300 this holds for columns 0 to 299, which are the negative x positions of
      // the second monitor.
      p[2] = x < -left ? 1 : 2;  // which monitor
      p[3] = 255;
    }
  }
  return image;
}

// Together they span x from -300 to 300 and y from -50 to 100. The last one has no name, which a
// grabber must be able to report.
const std::vector<Monitor> kThree = {
    {"DP-1", 0, 0, 200, 100, 1.0},
    {"HDMI-1", -300, -50, 300, 150, 1.5},
    {std::nullopt, 200, 0, 100, 100, 2.0},
};

class FakeScreenGrabberTest : public ::testing::Test {
protected:
  void SetUp() override {
    grabber.set_monitors(kThree);
    // 600 by 150 pixels with the top left corner at -300, -50, exactly the box around the three
    // monitors.
    grabber.set_screen(desktop(-300, -50, 600, 150), -300, -50);
  }
  FakeScreenGrabber grabber;
};

TEST_F(FakeScreenGrabberTest, ListsTheDeclaredMonitorsInOrder) {
  const auto monitors = grabber.monitors();
  ASSERT_TRUE(std::holds_alternative<std::vector<Monitor>>(monitors));
  EXPECT_EQ(std::get<std::vector<Monitor>>(monitors), kThree);
}

TEST_F(FakeScreenGrabberTest, CutsAnAreaAcrossNegativeCoordinates) {
  // Covers x from -2 to 1 and y from -1 to 0, so it crosses both the zero lines and the border
  // between two monitors.
  const auto result = grabber.grab({-2, -1, 4, 2});
  ASSERT_TRUE(std::holds_alternative<Image>(result)) << std::get<std::string>(result);
  const Image& image = std::get<Image>(result);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 2);
  // Reads as R, G, B, A. The first pixel lies at -2, -1 and gives 254, 255, 1, 255; the third lies
  // at 0, -1, where B changes to 2 for the primary monitor.
  const Bytes want = {254, 255, 1, 255, 255, 255, 1, 255, 0, 255, 2, 255, 1, 255, 2, 255,
                      254, 0,   1, 255, 255, 0,   1, 255, 0, 0,   2, 255, 1, 0,   2, 255};
  EXPECT_TRUE(image.rgba == want);
}

TEST_F(FakeScreenGrabberTest, RefusesAreasNotWhollyOnTheScreenAndRecordsThem) {
  // One pixel too far left, right (290 + 11 = 301) and down (91 + 10 = 101), then an empty width
  // and an empty height. In the last area x + width no longer fits in 32 bits, so a plain int sum
  // could not be used to check it.
  const std::vector<PixelArea> refused = {{-301, 0, 10, 10}, {290, 0, 11, 10}, {0, 91, 10, 10},
                                          {0, 0, 0, 10},     {0, 0, 10, 0},    {2147483647, 0, 1, 1}};
  for (const auto& area : refused) {
    EXPECT_TRUE(std::holds_alternative<std::string>(grabber.grab(area))) << area.x << "," << area.y;
  }
  // Refused areas are recorded too, in the order they were asked for.
  EXPECT_EQ(grabber.grabs(), refused);
}

TEST_F(FakeScreenGrabberTest, AnswersTheInjectedFailuresUntilCleared) {
  grabber.fail_monitors("no randr");
  grabber.fail_grabs("no shm");
  EXPECT_EQ(std::get<std::string>(grabber.monitors()), "no randr");
  EXPECT_EQ(std::get<std::string>(grabber.grab({0, 0, 1, 1})), "no shm");
  // An empty optional lifts the failure; the monitors and the picture set before it are still
  // there.
  grabber.fail_monitors(std::nullopt);
  grabber.fail_grabs(std::nullopt);
  EXPECT_TRUE(std::holds_alternative<std::vector<Monitor>>(grabber.monitors()));
  EXPECT_TRUE(std::holds_alternative<Image>(grabber.grab({0, 0, 1, 1})));
}

}  // namespace
}  // namespace shell
