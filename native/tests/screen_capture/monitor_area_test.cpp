// Capturing the dragged area of a monitor through the recording grabber, on two and three
// monitors: the PNG decodes to exactly the pixels of that area, the grabber is asked for no
// more than the area, and nothing to capture gives the bare prefix.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "screen_capture/monitor_area.h"
#include "screen_capture/png_data_url.h"
#include "shell/fake_screen_grabber.h"

namespace zarevo {
namespace {

using shell::Image;
using shell::Monitor;
using shell::PixelArea;

constexpr const char* kPrefix = testing::kPngDataUrlPrefix;

// The virtual screen from (-800, -100) to (1920, 720); each pixel tells where it is.
constexpr std::int32_t kLeft = -800, kTop = -100;
constexpr int kWidth = 2720, kHeight = 820;

std::array<std::uint8_t, 4> colour_at(std::int32_t x, std::int32_t y) {
  return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>((x >> 8) ^ (y >> 8)),
          255};
}

const Image& virtual_screen() {
  static const Image image = [] {
    Image i{kWidth, kHeight, shell::Bytes(std::size_t{kWidth} * kHeight * 4)};
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto c = colour_at(kLeft + x, kTop + y);
        std::copy(c.begin(), c.end(), &i.rgba[(std::size_t(y) * kWidth + x) * 4]);
      }
    }
    return i;
  }();
  return image;
}

// The primary, one left of and above it at 1.5, one right of it at 2.0.
const std::vector<Monitor> kTwo = {{"DP-1", 0, 0, 640, 480, 1.0}, {"HDMI-1", -800, -100, 800, 600, 1.5}};
const std::vector<Monitor> kThree = {
    {"DP-1", 0, 0, 640, 480, 1.0}, {"HDMI-1", -800, -100, 800, 600, 1.5}, {"DP-2", 640, 0, 1280, 720, 2.0}};

// Every pixel of the picture against the virtual screen at `where`.
void expect_pixels(const Image& image, const PixelArea& where) {
  ASSERT_EQ(image.width, static_cast<int>(where.width));
  ASSERT_EQ(image.height, static_cast<int>(where.height));
  for (std::uint32_t y = 0; y < where.height; ++y) {
    for (std::uint32_t x = 0; x < where.width; ++x) {
      const auto want = colour_at(where.x + static_cast<std::int32_t>(x), where.y + static_cast<std::int32_t>(y));
      const std::uint8_t* p = &image.rgba[(std::size_t{y} * where.width + x) * 4];
      ASSERT_TRUE(std::equal(want.begin(), want.end(), p)) << "pixel " << x << "," << y;
    }
  }
}

class MonitorAreaTest : public ::testing::Test {
protected:
  void use(const std::vector<Monitor>& monitors) {
    monitors_ = monitors;
    grabber_.set_monitors(monitors);
    grabber_.set_screen(virtual_screen(), kLeft, kTop);
  }
  std::string capture(std::string_view monitor, const Area& area) {
    auto result = capture_monitor_area(monitors_, grabber_, monitor, area);
    if (auto* failure = std::get_if<CaptureFailure>(&result)) {
      ADD_FAILURE() << failure->message;
      return {};
    }
    return std::get<std::string>(std::move(result));
  }
  std::vector<Monitor> monitors_;
  shell::FakeScreenGrabber grabber_;
};

TEST_F(MonitorAreaTest, GivesThePixelsOfTheAreaOnEachOfThreeMonitors) {
  use(kThree);
  const struct {
    const char* monitor;
    Area area;
    PixelArea pixels;
  } cases[] = {
      {"DP-1", {10, 20, 101, 51}, {10, 20, 101, 51}},
      {"HDMI-1", {10, 20, 101, 51}, {-785, -70, 151, 76}},
      {"DP-2", {10, 20, 101, 51}, {660, 40, 202, 102}},
      {"HDMI-1", {500, 350, 100, 100}, {-50, 425, 50, 75}},  // past its right and bottom edges
  };
  for (const auto& c : cases) {
    const std::string url = capture(c.monitor, c.area);
    const auto image = testing::decode_png_data_url(url);
    ASSERT_TRUE(image) << c.monitor << ": " << url.substr(0, 40);
    expect_pixels(*image, c.pixels);
    EXPECT_EQ(grabber_.grabs().back(), c.pixels) << c.monitor;
  }
  EXPECT_EQ(grabber_.grabs().size(), 4u);
}

TEST_F(MonitorAreaTest, NothingToCaptureGivesTheBarePrefixAndReadsNoPixels) {
  use(kTwo);
  EXPECT_EQ(capture("DP-2", {0, 0, 11, 11}), kPrefix);
  EXPECT_EQ(capture("", {0, 0, 11, 11}), kPrefix);
  EXPECT_EQ(capture("dp-1", {0, 0, 11, 11}), kPrefix);
  EXPECT_EQ(capture("DP-1", {640, 0, 11, 11}), kPrefix);  // beyond the monitor
  EXPECT_EQ(capture("DP-1", {0, 0, 0, 11}), kPrefix);
  EXPECT_TRUE(grabber_.grabs().empty());
}

TEST_F(MonitorAreaTest, NoScreenAtTheMonitorsPlaceGivesTheBarePrefix) {
  use(kTwo);
  // The shell lists a monitor that the facility does not (it went between the two lists).
  grabber_.set_monitors({kTwo[0]});
  EXPECT_EQ(capture("HDMI-1", {0, 0, 11, 11}), kPrefix);
  EXPECT_TRUE(grabber_.grabs().empty());
}

TEST_F(MonitorAreaTest, TheFacilitysFailuresAreAnsweredAsFailures) {
  use(kTwo);
  grabber_.fail_monitors("randr is gone");
  auto listed = capture_monitor_area(monitors_, grabber_, "DP-1", {0, 0, 11, 11});
  ASSERT_TRUE(std::holds_alternative<CaptureFailure>(listed));
  EXPECT_EQ(std::get<CaptureFailure>(listed).message, "the screens cannot be listed: randr is gone");
  grabber_.fail_monitors(std::nullopt);
  grabber_.fail_grabs("the connection to the X server is lost");
  auto read = capture_monitor_area(monitors_, grabber_, "DP-1", {0, 0, 11, 11});
  ASSERT_TRUE(std::holds_alternative<CaptureFailure>(read));
  EXPECT_EQ(std::get<CaptureFailure>(read).message,
            "the screen cannot be read: the connection to the X server is lost");
}

TEST_F(MonitorAreaTest, AnUnknownNameDoesNotAskTheFacility) {
  use(kTwo);
  grabber_.fail_monitors("must not be asked");
  EXPECT_EQ(capture("VGA-1", {0, 0, 11, 11}), kPrefix);
}

}  // namespace
}  // namespace zarevo
