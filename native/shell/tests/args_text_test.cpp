// Found-value texts and string escaping: pages receive these inside rejection texts.

#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "shell/args.h"

namespace {

using shell::Json;

// Pins the exact words in which found values, strings and faults are reported. shell::describe
// gives the kind of a value and, for booleans, numbers and strings, its content; the string part
// must equal what shell::quote returns, and floats are tested through shell::float_text as well.
// The message builders are then checked as whole sentences, down to the list of expected variants.
// Tables pair each input with its text, and invalid UTF-8 is tested by property as well as by
// exact text.
struct DescribeCase {
  const char* json;
  const char* text;
};

// Containers are named by kind whether or not they are empty, so their content does not reach the
// message. The integers include the largest unsigned and the smallest signed 64-bit values, which
// must print without loss.
TEST(ArgsText, DescribesEachKindOfValue) {
  const DescribeCase cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-7", "integer `-7`"},
      {"0", "integer `0`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"12.5", "floating point `12.5`"},
      {"-0.25", "floating point `-0.25`"},
      {"0.1", "floating point `0.1`"},
      {"1e300", "floating point `1e+300`"},
      {"5e-324", "floating point `5e-324`"},
      // Beyond 64 bits an integer is held as a float.
      {"18446744073709551616", "floating point `1.8446744073709552e+19`"},
      {"\"ko\"", "string \"ko\""},
      {"[]", "sequence"},
      {"[1, 2]", "sequence"},
      {"{}", "map"},
      {"{\"a\": 1}", "map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(shell::describe(Json::parse(c.json)), c.text);
  }
}

TEST(ArgsText, FloatTextPlainFromExponentMinus5To15) {
  // Negative zero keeps its sign although it compares equal to 0.0, so a plain test for zero is
  // not enough to choose the text.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.0, "2.0"},
      {12.5, "12.5"},
      {-12.5, "-12.5"},
      {100.0, "100.0"},
      {0.001, "0.001"},
      {1e-5, "0.00001"},
      {1.25e-5, "0.0000125"},
      {1e-6, "1e-6"},
      {2.5e-7, "2.5e-7"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {1e16, "1e+16"},
      {-1.5e16, "-1.5e+16"},
      {123456789.125, "123456789.125"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      // Only values built in code can be these; JSON text has no such numbers.
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shell::float_text(c.value), c.text);
  }
}

// The text must have enough digits to give back the same double, and no more. 0.1 + 0.2 needs 17
// of them, 0.30000000000000004, while 1.0 / 3.0 needs only 16.
TEST(ArgsText, FloatTextIsShortestThatReadsBack) {
  const double values[] = {0.1 + 0.2, 1.0 / 3.0, 2.5e-8, 123456789.125, 1.7976931348623157e308, 4.9406564584124654e-324,
                           -1e21};
  for (double v : values) {
    const std::string text = shell::describe(Json(v));
    SCOPED_TRACE(text);
    const std::string prefix = "floating point `";
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // It and the next check have to stop the test on failure, because the substr below relies on
    // both ends.
    ASSERT_EQ(text.rfind(prefix, 0), 0u);
    ASSERT_EQ(text.back(), '`');
    const std::string digits = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    // Compared without tolerance: with too few digits the text would read back as a neighbouring
    // double.
    EXPECT_EQ(std::strtod(digits.c_str(), nullptr), v);
  }
  EXPECT_EQ(shell::describe(Json(0.1 + 0.2)), "floating point `0.30000000000000004`");
  EXPECT_EQ(shell::describe(Json(1.0 / 3.0)), "floating point `0.3333333333333333`");
}

struct QuoteCase {
  const char* name;
  std::string text;
  std::string quoted;
};

TEST(ArgsText, QuotesAndEscapesStrings) {
  using namespace std::string_literals;
  // The NUL case needs its `s` suffix: a std::string made from the bare literal would end at the
  // NUL and hold only `a`.
  const QuoteCase cases[] = {
      {"plain", "ko", R"("ko")"},
      {"empty", "", R"("")"},
      {"quotation mark", "say \"hi\"", R"("say \"hi\"")"},
      {"reverse solidus", "a\\b", R"("a\\b")"},
      {"line feed", "a\nb", R"("a\nb")"},
      {"tab", "a\tb", R"("a\tb")"},
      {"carriage return", "a\rb", R"("a\rb")"},
      {"NUL", "a\0b"s, R"("a\0b")"},
      {"control character", "a\x01z", R"("a\u{1}z")"},
      {"escape", "\x1b[0m", R"("\u{1b}[0m")"},
      {"delete", "\x7f", R"("\u{7f}")"},
      {"C1 control", "\xC2\x85", R"("\u{85}")"},
      {"combining acute after e", "e\xCC\x81", R"("e\u{301}")"},
      {"combining mark alone", "\xCC\x81", R"("\u{301}")"},
      {"enclosing circle", "1\xE2\x83\x9D", R"("1\u{20dd}")"},
      {"zero width non-joiner", "a\xE2\x80\x8Cz", R"("a\u{200c}z")"},
      {"zero width joiner", "a\xE2\x80\x8Dz", R"("a\u{200d}z")"},
      {"byte order mark", "\xEF\xBB\xBFx", R"("\u{feff}x")"},
      {"spacing mark that extends", "\xE0\xA6\x95\xE0\xA6\xBE", "\"\xE0\xA6\x95\\u{9be}\""},
      {"Hangul kept", "\xEA\xB0\x80\xEB\x82\x98", "\"\xEA\xB0\x80\xEB\x82\x98\""},
      {"precomposed accent kept", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"emoji kept", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"no-break space kept", "a\xC2\xA0z", "\"a\xC2\xA0z\""},
      {"unassigned code point", "\xCD\xB8", R"("\u{378}")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell::quote(c.text), c.quoted);
    EXPECT_EQ(shell::describe(Json(c.text)), "string " + c.quoted);
  }
}

// Strings built in code may hold bytes the parser would refuse; the message must still be
// valid UTF-8, since the shell serialises it to send it to the page.
TEST(ArgsText, InvalidUtf8BecomesReplacementCharacters) {
  // A stray byte, a cut-off sequence, an encoded surrogate, an overlong form, beyond U+10FFFF.
  const std::string inputs[] = {"a\xFFz", "\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80"};
  for (const auto& input : inputs) {
    const std::string quoted = shell::quote(input);
    // The quoted form serves as the trace label because the input itself is not valid UTF-8.
    SCOPED_TRACE(quoted);
    // The length is passed so that the check covers the whole string and does not depend on a
    // terminating NUL.
    EXPECT_TRUE(g_utf8_validate(quoted.data(), static_cast<gssize>(quoted.size()), nullptr));
    // The three bytes are U+FFFD, the replacement character. Finding it shows that the bad bytes
    // were replaced and not silently dropped.
    EXPECT_NE(quoted.find("\xEF\xBF\xBD"), std::string::npos);
    // Takes the text through a complete message and dump(), the step at which invalid UTF-8 would
    // make serialising throw.
    EXPECT_NO_THROW((void)Json(shell::invalid_type(Json(input), "a boolean")).dump());
  }
  // One stray byte gives one replacement character, and the letters on both sides are kept.
  EXPECT_EQ(shell::quote("a\xFFz"), "\"a\xEF\xBF\xBDz\"");
}

TEST(ArgsText, MessageForms) {
  EXPECT_EQ(shell::invalid_type(Json(nullptr), "struct Pos"), "invalid type: null, expected struct Pos");
  // 3000000000 is above the i32 maximum of 2147483647, so the kind is right and only the value is
  // wrong.
  EXPECT_EQ(shell::invalid_value(Json(3000000000u), "i32"), "invalid value: integer `3000000000`, expected i32");
  EXPECT_EQ(shell::invalid_length(3, "struct Pos with 4 elements"),
            "invalid length 3, expected struct Pos with 4 elements");
  EXPECT_EQ(shell::missing_field("height"), "missing field `height`");
  EXPECT_EQ(shell::duplicate_field("is_login"), "duplicate field `is_login`");
  EXPECT_EQ(shell::record_expected("Languages"), "struct Languages");
  EXPECT_EQ(shell::record_sequence("Languages", 2), "struct Languages with 2 elements");
  // A count of 1 takes the singular `element`; the line above has the plural.
  EXPECT_EQ(shell::record_sequence("Flag", 1), "struct Flag with 1 element");
  // The frame goes in front of a finished message and leaves it unchanged, so `x` can be a field
  // inside the argument `url`.
  EXPECT_EQ(shell::invalid_args("url", "browser_open", "missing field `x`"),
            "invalid args `url` for command `browser_open`: missing field `x`");
}

// The wording depends on how many variants there are: three are listed with commas after `one of`,
// two are joined by `or`, one stands alone, and none gives a sentence of its own.
TEST(ArgsText, UnknownVariantListsTheExpectedOnes) {
  const std::string_view three[] = {"StartupApps", "Accessibility", "ScreenRecording"};
  EXPECT_EQ(shell::unknown_variant("startupapps", three),
            "unknown variant `startupapps`, expected one of `StartupApps`, `Accessibility`, "
            "`ScreenRecording`");
  const std::string_view two[] = {"Light", "Dark"};
  EXPECT_EQ(shell::unknown_variant("Dim", two), "unknown variant `Dim`, expected `Light` or `Dark`");
  // Narrows the array to its first entry, which gives the case of a single variant, `Light`.
  EXPECT_EQ(shell::unknown_variant("B", std::span(two).first(1)), "unknown variant `B`, expected `Light`");
  EXPECT_EQ(shell::unknown_variant("B", {}), "unknown variant `B`, there are no variants");
}

}  // namespace
