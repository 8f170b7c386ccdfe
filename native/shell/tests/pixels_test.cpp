// A display's 32-bit pixels to straight RGBA: the usual BGRX layout with its pad byte, other
// channel masks and byte orders, and rows with padding after them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shell/pixels.h"

namespace shell {
namespace {

using Bytes4 = std::vector<std::uint8_t>;

struct Case {
  const char* name;
  PixelFormat format;
  Bytes4 pixel;  // as it lies in memory
  Bytes4 rgba;

  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class ToRgba : public ::testing::TestWithParam<Case> {};

TEST_P(ToRgba, GivesTheColourOpaque) {
  const Case& c = GetParam();
  ASSERT_TRUE(c.format.valid());
  std::uint8_t out[4] = {9, 9, 9, 9};
  to_rgba(c.pixel.data(), 4, 1, 1, c.format, out);
  EXPECT_EQ(Bytes4(out, out + 4), c.rgba);
}

constexpr PixelFormat kBgrx{};
constexpr PixelFormat kRgbx{0x000000ff, 0x0000ff00, 0x00ff0000, false};
constexpr PixelFormat kBgrxMsb{0x00ff0000, 0x0000ff00, 0x000000ff, true};
constexpr PixelFormat kDepth30{0x3ff00000, 0x000ffc00, 0x000003ff, false};
constexpr PixelFormat kFiveSixFive{0xf800, 0x07e0, 0x001f, false};

INSTANTIATE_TEST_SUITE_P(
    Formats, ToRgba,
    ::testing::Values(
        // The pad byte is usually 0: taken as alpha, the picture would be transparent.
        Case{"BgrxPadZero", kBgrx, {0x30, 0x20, 0x10, 0x00}, {0x10, 0x20, 0x30, 0xff}},
        Case{"BgrxPadSet", kBgrx, {0x30, 0x20, 0x10, 0x7f}, {0x10, 0x20, 0x30, 0xff}},
        Case{"BgrxExtremes", kBgrx, {0xff, 0x00, 0xff, 0x00}, {0xff, 0x00, 0xff, 0xff}},
        Case{"RgbxMasks", kRgbx, {0x10, 0x20, 0x30, 0x00}, {0x10, 0x20, 0x30, 0xff}},
        Case{"MostSignificantByteFirst", kBgrxMsb, {0x00, 0x10, 0x20, 0x30}, {0x10, 0x20, 0x30, 0xff}},
        // Wider channels keep their top 8 bits; 0x3ff is full, 0x200 is half.
        Case{"TenBitChannels", kDepth30, {0xff, 0x03, 0x08, 0x38}, {0xe0, 0x80, 0xff, 0xff}},
        // Narrower channels are stretched so that full stays full.
        Case{"FiveSixFive", kFiveSixFive, {0x1f, 0xf8, 0x00, 0x00}, {0xff, 0x00, 0xff, 0xff}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ToRgbaRows, SkipsWhatFollowsEachRow) {
  // Two rows of two pixels, each row followed by 4 bytes of padding.
  const Bytes4 in = {1, 2, 3, 0, 4, 5, 6, 0, 0xee, 0xee, 0xee, 0xee, 7, 8, 9, 0, 10, 11, 12, 0, 0xee, 0xee, 0xee, 0xee};
  for (const PixelFormat& format : {kBgrx, kRgbx}) {
    std::vector<std::uint8_t> out(16, 0);
    to_rgba(in.data(), 12, 2, 2, format, out.data());
    const bool bgr = format.red_mask == 0x00ff0000;
    const std::vector<std::uint8_t> want =
        bgr ? std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}
            : std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    EXPECT_EQ(out, want) << (bgr ? "BGRX" : "RGBX");
  }
}

TEST(PixelFormatValid, WantsThreeSeparateRunsOfBits) {
  EXPECT_TRUE(kBgrx.valid());
  EXPECT_TRUE(kDepth30.valid());
  EXPECT_FALSE((PixelFormat{0, 0xff00, 0xff, false}.valid()));                     // no red
  EXPECT_FALSE((PixelFormat{0x00ff0000, 0x00ffff00, 0xff, false}.valid()));        // overlapping
  EXPECT_FALSE((PixelFormat{0x00f0f000, 0x00000f00, 0x0000000f, false}.valid()));  // split
  EXPECT_FALSE((PixelFormat{0xffff8000, 0x00007f00, 0xff, false}.valid()));        // 17 bits
}

}  // namespace
}  // namespace shell
