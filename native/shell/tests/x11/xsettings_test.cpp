// Reading an integer out of a settings manager's XSETTINGS property, in either byte order,
// past settings of every type, and refusing data that is cut short.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "xsettings.h"
#include "xsettings_writer.h"

namespace shell {
namespace {

using shell::testing::Settings;

// Feeds xsettings_integer byte vectors built by the Settings writer and checks for the value or
// std::nullopt. The malformed cases start from valid little-endian data and then shorten it or
// overwrite bytes at fixed offsets, so they depend on the writer's exact layout.
constexpr const char* kScale = "Gdk/WindowScalingFactor";

TEST(XSettingsInteger, FindsTheSettingPastOthersInEitherByteOrder) {
  for (const bool msb : {false, true}) {
    Settings s(msb);
    s.text("Net/ThemeName", "Adwaita").color("Gtk/Colour").integer("Xft/DPI", 98304).integer(kScale, 2);
    EXPECT_EQ(xsettings_integer(s.bytes(), kScale), 2) << (msb ? "MSB" : "LSB");
    EXPECT_EQ(xsettings_integer(s.bytes(), "Xft/DPI"), 98304) << (msb ? "MSB" : "LSB");
  }
}

TEST(XSettingsInteger, NoneWhenAbsentOrNotAnInteger) {
  Settings s(false);
  // The exact name holds a text, and the two integers have names one longer than kScale and a
  // prefix of it; a loose name match would give 3 or 4.
  s.text(kScale, "2").integer("Gdk/WindowScalingFactorX", 3).integer("Gdk/WindowScaling", 4);
  EXPECT_EQ(xsettings_integer(s.bytes(), kScale), std::nullopt);
  EXPECT_EQ(xsettings_integer(Settings(false).bytes(), kScale), std::nullopt);
}

TEST(XSettingsInteger, NoneForDataCutShortAnywhere) {
  Settings s(false);
  s.text("Net/ThemeName", "Adwaita").integer(kScale, 2);
  const auto whole = s.bytes();
  // The wanted setting comes last and its value fills the final four bytes, so even a cut of one
  // byte leaves it incomplete.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(xsettings_integer(cut, kScale), std::nullopt) << n << " bytes";
  }
}

TEST(XSettingsInteger, NoneForACountOrLengthPastTheEnd) {
  auto bytes = Settings(false).integer(kScale, 2).bytes();
  auto huge_count = bytes;
  // Bytes 8 to 11 hold the count. Asking for an absent name makes the reader go past the one real
  // setting.
  huge_count[8] = 0xff, huge_count[9] = 0xff, huge_count[10] = 0xff, huge_count[11] = 0xff;
  EXPECT_EQ(xsettings_integer(huge_count, "Other"), std::nullopt);
  auto huge_text = Settings(false).text("A", "xyz").integer(kScale, 2).bytes();
  // 12 bytes of header, 4 of type and name length, "A" padded to 4 and a 4-byte serial put the
  // length at 24.
  huge_text[24] = 0xff, huge_text[25] = 0xff, huge_text[26] = 0xff, huge_text[27] = 0xff;  // the text's length
  EXPECT_EQ(xsettings_integer(huge_text, kScale), std::nullopt);
  auto bad_order = bytes;
  bad_order[0] = 2;
  EXPECT_EQ(xsettings_integer(bad_order, kScale), std::nullopt);
}

}  // namespace
}  // namespace shell
