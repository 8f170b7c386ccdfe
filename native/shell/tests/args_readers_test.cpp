// Primitive readers, lists, maps and unit variants.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/args.h"

namespace {

using shell::Json;

// One input for a reader: the value it must give, or the fault it must give.
template <class T>
struct Case {
  // Parsed to make the reader's input, and also shown as the trace label when a case fails.
  const char* json = nullptr;
  // Filled in for success cases. A fault case writes {} here, which leaves the optional empty, and
  // check then does not look at it.
  std::optional<T> value;
  // Null selects the success branch in check, which dereferences `value`. A case therefore has to
  // give one or the other: a value, or a fault text.
  const char* fault = nullptr;
};

// Runs each case through one reader. The fault is compared whole, but the value is compared only
// on success, so these tests make no promise about what a failed read leaves in `out`.
template <class T>
void check(shell::Reader<T> read, std::initializer_list<Case<T>> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Made anew for each case, so a value read earlier cannot pass for the result of a reader that
    // wrote nothing.
    T out{};
    const shell::Fault fault = read(Json::parse(c.json), out);
    if (c.fault != nullptr) {
      // Wrapping the pointer in a std::string makes this a comparison of texts and not of
      // addresses.
      EXPECT_EQ(fault, std::optional<std::string>(c.fault));
    } else {
      EXPECT_EQ(fault, std::nullopt);
      EXPECT_EQ(out, *c.value);
    }
  }
}

// An empty string is an ordinary value, while null is a fault and does not turn into one. Arrays
// and objects are named by kind alone, whereas the integer is shown with its value.
TEST(ArgsReaders, String) {
  check<std::string>(shell::read_string, {
                                             {R"("ko")", "ko"},
                                             {R"("")", ""},
                                             {"null", {}, "invalid type: null, expected a string"},
                                             {"5", {}, "invalid type: integer `5`, expected a string"},
                                             {"[\"a\"]", {}, "invalid type: sequence, expected a string"},
                                             {"{}", {}, "invalid type: map, expected a string"},
                                         });
}

// Nothing is converted: 1, 0 and the string "true" are all refused. The found value is repeated in
// the message, an integer in backticks and a string in double quotes.
TEST(ArgsReaders, BoolIsExactlyTrueOrFalse) {
  check<bool>(shell::read_bool, {
                                    {"true", true},
                                    {"false", false},
                                    {"1", {}, "invalid type: integer `1`, expected a boolean"},
                                    {"0", {}, "invalid type: integer `0`, expected a boolean"},
                                    {R"("true")", {}, "invalid type: string \"true\", expected a boolean"},
                                    {"null", {}, "invalid type: null, expected a boolean"},
                                });
}

// Integers are widened to double without a range fault. 18446744073709551615 is one less than 2 to
// the power 64 and has no exact double, so the literal and the value read both round to that power
// and compare equal.
TEST(ArgsReaders, F64TakesAnyNumber) {
  check<double>(shell::read_f64, {
                                     {"12.5", 12.5},
                                     {"-3", -3.0},
                                     {"18446744073709551615", 18446744073709551615.0},
                                     {"-0.0", -0.0},
                                     {"true", {}, "invalid type: boolean `true`, expected f64"},
                                     {R"("1")", {}, "invalid type: string \"1\", expected f64"},
                                 });
}

// 3.4028234663852886e38 is the largest finite float written with the digits of a double, so it
// must come through as max() and not as infinity. 1e300 is far outside the range and gives
// infinity with its sign kept, not a fault.
TEST(ArgsReaders, F32RoundsAndOverflowsToInfinity) {
  check<float>(shell::read_f32, {
                                    {"1.5", 1.5f},
                                    {"-2", -2.0f},
                                    {"3.4028234663852886e38", std::numeric_limits<float>::max()},
                                    {"1e300", std::numeric_limits<float>::infinity()},
                                    {"-1e300", -std::numeric_limits<float>::infinity()},
                                    {"null", {}, "invalid type: null, expected f32"},
                                });
}

// Two faults are kept apart: an integer outside -2147483648 to 2147483647 is an invalid value, and
// any other kind shown here is an invalid type. The kind follows the way the number is written, so
// 1.0 and 1e2 are floating point although they are whole, and 1e2 is reported as `100.0`.
TEST(ArgsReaders, I32RangeAndKind) {
  check<std::int32_t>(shell::read_i32, {
                                           {"2147483647", 2147483647},
                                           {"-2147483648", std::numeric_limits<std::int32_t>::min()},
                                           {"0", 0},
                                           {"2147483648", {}, "invalid value: integer `2147483648`, expected i32"},
                                           {"-2147483649", {}, "invalid value: integer `-2147483649`, expected i32"},
                                           {"3000000000", {}, "invalid value: integer `3000000000`, expected i32"},
                                           {"1.5", {}, "invalid type: floating point `1.5`, expected i32"},
                                           {"1.0", {}, "invalid type: floating point `1.0`, expected i32"},
                                           {"1e2", {}, "invalid type: floating point `100.0`, expected i32"},
                                           {"true", {}, "invalid type: boolean `true`, expected i32"},
                                       });
}

// Zero is the lower bound, so -1 must be refused and not wrap round to 4294967295.
// 18446744073709551615 does not fit a signed 64-bit integer; taken as one it would be reported as
// -1, so the message has to come from the unsigned value.
TEST(ArgsReaders, U32RangeAndKind) {
  check<std::uint32_t>(shell::read_u32,
                       {
                           {"4294967295", 4294967295u},
                           {"0", 0u},
                           {"4294967296", {}, "invalid value: integer `4294967296`, expected u32"},
                           {"-1", {}, "invalid value: integer `-1`, expected u32"},
                           {"18446744073709551615", {}, "invalid value: integer `18446744073709551615`, expected u32"},
                           {"2.5", {}, "invalid type: floating point `2.5`, expected u32"},
                       });
}

// Has to be constexpr, because the next line passes it as a template argument. Readers are
// combined this way, with the element reader fixed at compile time.
constexpr auto read_strings = shell::read_sequence<std::string, shell::read_string>;
// Each value of the map goes through read_strings, and each element of that list through
// shell::read_string.
constexpr auto read_string_lists = shell::read_map<std::vector<std::string>, read_strings>;

// The first bad element settles the fault: in ["en", 5, null] the 5 is reported and the null after
// it is not. The element's message is passed on as it is, with no index added.
TEST(ArgsReaders, SequenceReadsEveryElement) {
  using List = std::vector<std::string>;
  check<List>(read_strings, {
                                {R"(["en", "ko"])", List{"en", "ko"}},
                                {"[]", List{}},
                                {R"(["en", 5, null])", {}, "invalid type: integer `5`, expected a string"},
                                {R"({"a": "b"})", {}, "invalid type: map, expected a sequence"},
                                {R"("en")", {}, "invalid type: string \"en\", expected a sequence"},
                            });
}

// The fault comes from the level that meets it. {"en": "ko"} fails in the list reader, {"en": [1]}
// in the string reader and [["en"]] in the map reader itself. None of the messages names the key
// it happened under.
TEST(ArgsReaders, MapReadsEveryValue) {
  using Map = std::map<std::string, std::vector<std::string>>;
  check<Map>(read_string_lists, {
                                    {R"({"en": ["ko", "ja"], "ko": []})", Map{{"en", {"ko", "ja"}}, {"ko", {}}}},
                                    {"{}", Map{}},
                                    {R"({"en": "ko"})", {}, "invalid type: string \"ko\", expected a sequence"},
                                    {R"({"en": [1]})", {}, "invalid type: integer `1`, expected a string"},
                                    {R"([["en"]])", {}, "invalid type: sequence, expected a map"},
                                });
}

// A variant may arrive as a plain string or as a map with exactly one key whose value is null. The
// result is a position in `variants`, so {"Accessibility": null} gives 1. Names must match
// exactly: another letter case or a trailing space makes the variant unknown in either form.
TEST(ArgsReaders, UnitVariant) {
  // The order matters twice: it fixes the indexes that the cases expect and the order in which the
  // fault text lists the names.
  const std::string_view variants[] = {"StartupApps", "Accessibility", "ScreenRecording"};
  const std::string expected_names = "expected one of `StartupApps`, `Accessibility`, `ScreenRecording`";
  struct VariantCase {
    const char* json;
    // Empty marks a case that must fail, and only then is `fault` compared.
    std::optional<std::size_t> index;
    std::string fault;
  };
  const VariantCase cases[] = {
      {R"("StartupApps")", 0, ""},
      {R"("ScreenRecording")", 2, ""},
      {R"({"Accessibility": null})", 1, ""},
      {R"("startupapps")", {}, "unknown variant `startupapps`, " + expected_names},
      {R"("StartupApps ")", {}, "unknown variant `StartupApps `, " + expected_names},
      {R"({"startupapps": null})", {}, "unknown variant `startupapps`, " + expected_names},
      {R"({"StartupApps": 1})", {}, "invalid type: integer `1`, expected null"},
      {R"({"StartupApps": {}})", {}, "invalid type: map, expected null"},
      {R"({"StartupApps": null, "Accessibility": null})", {}, "invalid value: map, expected map with a single key"},
      {"{}", {}, "invalid value: map, expected map with a single key"},
      {"5", {}, "invalid type: integer `5`, expected string or map"},
      {"null", {}, "invalid type: null, expected string or map"},
      {R"(["StartupApps"])", {}, "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // 99 is not a position in `variants`, so an index that was never written cannot be mistaken
    // for a real one, least of all for 0.
    std::size_t index = 99;
    const shell::Fault fault = shell::read_unit_variant(Json::parse(c.json), variants, index);
    // Asks whether an index is present, not whether it is nonzero: the first case expects 0 and
    // still takes this branch.
    if (c.index) {
      EXPECT_EQ(fault, std::nullopt);
      EXPECT_EQ(index, *c.index);
    } else {
      EXPECT_EQ(fault, std::optional<std::string>(c.fault));
    }
  }
}

}  // namespace
