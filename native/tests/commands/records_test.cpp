// Readers of the argument records, with the texts pages receive when a record does not read.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "commands/records.h"

namespace {

using shell::Json;

// A row holds a JSON text and either the record it must give or the exact fault, and check parses
// the text, runs one reader on it and compares. The tables fix which fault is reported when there
// are several. In an object, members of a wrong kind come first, in alphabetical key order, and
// only then missing fields, in the record's own order. In an array, elements are read from the
// front, and the length is reported only if none of them fails. ScrollEvent is read from text
// instead, so it has its own table and loop.
template <class T>
struct Case {
  const char* name = nullptr;
  std::string json;
  // Must be set in a row without a fault, because check dereferences it there. Rows with a fault
  // leave it empty.
  std::optional<T> value;
  // Null means the text must read. The fault is the bare text, without the "invalid args" part
  // that a command puts in front of it.
  const char* fault = nullptr;
};

// The callers name T themselves, since it cannot be deduced from a braced list of rows.
template <class T>
void check(shell::Reader<T> read, std::initializer_list<Case<T>> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new record for each row, so values from an earlier row cannot make a later one pass.
    T out{};
    const shell::Fault fault = read(Json::parse(c.json), out);
    if (c.fault != nullptr) {
      // The record is not looked at after a fault, so these tables promise nothing about what a
      // failed read leaves in it.
      EXPECT_EQ(fault, std::optional<std::string>(c.fault));
    } else {
      // Leaves check at once, skipping the remaining rows, because comparing a record that was not
      // read would only add noise.
      ASSERT_EQ(fault, std::nullopt);
      EXPECT_EQ(out, *c.value);
    }
  }
}

using zarevo::Languages;

// Both members are required strings, and empty ones are accepted. Names are case-sensitive, so
// Source counts as a further member, which is ignored, and source is then missing. The object
// {"target": 5} also lacks source, yet the fault is about the 5, because values are checked before
// absence.
TEST(Records, Languages) {
  // The array rows separate the two length faults. ["en"] is too short and names the record and
  // its 2 elements; ["en", "ko", null] is too long, and its third element is not examined. A wrong
  // kind within the first two wins over the length, as in ["en", 2, "x", "y"].
  check<Languages>(
      zarevo::read_languages,
      {
          {"object", R"({"source": "auto", "target": "ko"})", Languages{"auto", "ko"}},
          {"members in the other order", R"({"target": "ko", "source": "auto"})", Languages{"auto", "ko"}},
          {"further members of any kind", R"({"source": "auto", "target": "ko", "n": 1, "z": null, "o": {}})",
           Languages{"auto", "ko"}},
          {"array", R"(["en", "ko"])", Languages{"en", "ko"}},
          {"empty strings stay empty", R"({"source": "", "target": ""})", Languages{"", ""}},
          {"Source is another member", R"({"Source": "en", "target": "ko"})", {}, "missing field `source`"},
          {"empty object", "{}", {}, "missing field `source`"},
          {"source without target", R"({"source": "en"})", {}, "missing field `target`"},
          {"wrong kind before missing member", R"({"target": 5})", {}, "invalid type: integer `5`, expected a string"},
          {"source is reported before target",
           R"({"source": 1, "target": 2})",
           {},
           "invalid type: integer `1`, expected a string"},
          {"empty array", "[]", {}, "invalid length 0, expected struct Languages with 2 elements"},
          {"array of one string", R"(["en"])", {}, "invalid length 1, expected struct Languages with 2 elements"},
          {"array of one number", "[1]", {}, "invalid type: integer `1`, expected a string"},
          {"array of three", R"(["en", "ko", null])", {}, "invalid length 3, expected fewer elements in array"},
          {"number in a long array", R"(["en", 2, "x", "y"])", {}, "invalid type: integer `2`, expected a string"},
          {"number first in a long array", R"([1, "ko", "x"])", {}, "invalid type: integer `1`, expected a string"},
          {"a string", R"("ko")", {}, "invalid type: string \"ko\", expected struct Languages"},
          {"null", "null", {}, "invalid type: null, expected struct Languages"},
      });
}

// A record read from an array is written as an object, so the short form accepted on input does
// not come back on output.
TEST(Records, LanguagesWrittenFormHasSourceThenTarget) {
  Languages read_from_array;
  // ASSERT, because the written form means nothing if the read failed.
  ASSERT_EQ(zarevo::read_languages(Json::parse(R"(["en", "ko"])"), read_from_array), std::nullopt);
  EXPECT_EQ(Json(read_from_array).dump(), R"({"source":"en","target":"ko"})");
}

using zarevo::Pos;

// All four fields are doubles without a range check, so a negative height and fractions are
// accepted. Integers are converted: 9007199254740993 is 2^53 + 1, which a double cannot hold, and
// it becomes 9007199254740992. This differs from Area below, where the same keys take integers
// only.
TEST(Records, Pos) {
  // Two orders meet in these rows. With x, y, width and height all wrong, height is reported,
  // being first alphabetically; with nothing wrong but fields absent, x is looked for first. A
  // null counts as a bad value, so {"x": null} gives the f64 fault, not a missing field. Extra
  // keys are skipped whatever they hold. In an array the fifth element is never read, so a broken
  // one still gives the length fault.
  check<Pos>(
      zarevo::read_pos,
      {
          {"object", R"({"x": 1, "y": 2.5, "width": 300, "height": -4})", Pos{1, 2.5, 300, -4}},
          {"array reads like the object", "[1, 2.5, 300, -4]", Pos{1, 2.5, 300, -4}},
          {"extra member of a wrong kind ignored", R"({"x": 0, "y": 0, "width": 0, "height": 0, "z": "no"})",
           Pos{0, 0, 0, 0}},
          {"further keys of every kind ignored",
           R"({"x": 10, "y": 20, "width": 300, "height": 400, "a": "t", "b": null, "c": [1], "d": {"x": "no"}})",
           Pos{10, 20, 300, 400}},
          {"integers as floats, exponents too", "[10, 20, 1e2, 0.5]", Pos{10, 20, 100, 0.5}},
          {"beyond 53 bits rounds to the nearest double", "[9007199254740993, 0, 0, 0]",
           Pos{9007199254740992.0, 0, 0, 0}},
          {"negative zero and fractions pass", "[-0.0, -1.5, 0, 0.25]", Pos{-0.0, -1.5, 0, 0.25}},
          {"upper-case X is another key", R"({"X": 1, "y": 2, "width": 3, "height": 4})", {}, "missing field `x`"},
          {"only x, null: a bad value, not a missing field", R"({"x": null})", {}, "invalid type: null, expected f64"},
          {"width sorts before y", R"({"y": null, "width": true})", {}, "invalid type: boolean `true`, expected f64"},
          {"empty list", "[]", {}, "invalid length 0, expected struct Pos with 4 elements"},
          {"text as the second of two", R"([1, "a"])", {}, "invalid type: string \"a\", expected f64"},
          {"fifth element never looked at",
           R"([1, 2, 3, 4, {"bad": []}])",
           {},
           "invalid length 5, expected fewer elements in array"},
          {"list element", "[[1], 2, 3, 4]", {}, "invalid type: sequence, expected f64"},
          {"object element", "[1, {}, 3, 4]", {}, "invalid type: map, expected f64"},
          {"a number", "7", {}, "invalid type: integer `7`, expected struct Pos"},
          {"a float", "-2.5e-7", {}, "invalid type: floating point `-2.5e-7`, expected struct Pos"},
          {"a text", R"("10,20")", {}, "invalid type: string \"10,20\", expected struct Pos"},
          {"null", "null", {}, "invalid type: null, expected struct Pos"},
          {"three numbers", "[1, 2, 3]", {}, "invalid length 3, expected struct Pos with 4 elements"},
          {"five numbers", "[1, 2, 3, 4, 5]", {}, "invalid length 5, expected fewer elements in array"},
          {"no height", R"({"x": 1, "y": 2, "width": 3})", {}, "missing field `height`"},
          {"bad values: height comes first in key order",
           R"({"x": "a", "y": "b", "width": "c", "height": "d"})",
           {},
           "invalid type: string \"d\", expected f64"},
          {"non-number element before the short end", R"([1, true])", {}, "invalid type: boolean `true`, expected f64"},
      });
}

using zarevo::Area;

// x and y are signed 32-bit integers, width and height unsigned ones. An integer outside the range
// is an "invalid value", while a number written as a float is an "invalid type" even if it is
// whole: 12.0 is refused, and 1e2 is refused and shown as 100.0.
TEST(Records, Area) {
  // The limits row takes the outermost accepted numbers, and the neighbouring rows go one step
  // past them: -2147483649 for x, 4294967296 for width. The lowest i32 is written as -2147483647 -
  // 1 because 2147483648 on its own does not fit an int.
  check<Area>(zarevo::read_area,
              {
                  {"object", R"({"x": -5, "y": 7, "width": 20, "height": 30})", Area{-5, 7, 20, 30}},
                  {"array", "[-5, 7, 20, 30]", Area{-5, 7, 20, 30}},
                  {"key case", R"({"X": 1, "y": 2, "width": 3, "height": 4})", {}, "missing field `x`"},
                  {"x beyond i32",
                   R"({"x": 3000000000, "y": 0, "width": 1, "height": 1})",
                   {},
                   "invalid value: integer `3000000000`, expected i32"},
                  {"width beyond u32",
                   R"({"x": 0, "y": 0, "width": 4294967296, "height": 1})",
                   {},
                   "invalid value: integer `4294967296`, expected u32"},
                  {"negative width",
                   R"({"x": 0, "y": 0, "width": -1, "height": 1})",
                   {},
                   "invalid value: integer `-1`, expected u32"},
                  {"negative height", R"([0, 0, 1, -20])", {}, "invalid value: integer `-20`, expected u32"},
                  {"fractional x",
                   R"({"x": 0.5, "y": 0, "width": 1, "height": 1})",
                   {},
                   "invalid type: floating point `0.5`, expected i32"},
                  {"only width, true", R"({"width": true})", {}, "invalid type: boolean `true`, expected u32"},
                  {"a whole float is not an integer",
                   R"({"x": 12.0, "y": 0, "width": 1, "height": 1})",
                   {},
                   "invalid type: floating point `12.0`, expected i32"},
                  {"nor is an exponent", R"([0, 0, 1e2, 1])", {}, "invalid type: floating point `100.0`, expected u32"},
                  {"below i32", "[-2147483649, 0, 1, 1]", {}, "invalid value: integer `-2147483649`, expected i32"},
                  {"i32 and u32 limits", "[-2147483648, 2147483647, 4294967295, 0]",
                   Area{-2147483647 - 1, 2147483647, 4294967295u, 0}},
                  {"short array", "[1, 2, 3]", {}, "invalid length 3, expected struct Area with 4 elements"},
                  {"a string", R"("0,0,1,1")", {}, "invalid type: string \"0,0,1,1\", expected struct Area"},
              });
}

using zarevo::TooltipOptions;

// Here the two orders disagree, which makes them easy to see. The record has template before
// delay, so an array starts with the template and {} reports template as missing. Alphabetically
// delay is first, so an object with both values wrong reports delay.
TEST(Records, TooltipOptions) {
  // The delay is an i32 and may be negative. 2147483648 is one above the largest and is refused,
  // as is the fraction 1.5. A bare 12.5 is neither object nor array, so the fault names the whole
  // record instead of a field.
  check<TooltipOptions>(
      zarevo::read_tooltip_options,
      {
          {"object", R"({"template": "<b>{}</b>", "delay": 300})", TooltipOptions{"<b>{}</b>", 300}},
          {"array, template first", R"(["<i/>", -1])", TooltipOptions{"<i/>", -1}},
          {"float", "12.5", {}, "invalid type: floating point `12.5`, expected struct TooltipOptions"},
          {"template looked for first", "{}", {}, "missing field `template`"},
          {"fractional delay",
           R"({"template": "t", "delay": 1.5})",
           {},
           "invalid type: floating point `1.5`, expected i32"},
          {"delay out of range",
           R"({"template": "t", "delay": 2147483648})",
           {},
           "invalid value: integer `2147483648`, expected i32"},
          {"delay key sorts before template",
           R"({"template": 1, "delay": "x"})",
           {},
           "invalid type: string \"x\", expected i32"},
          {"array too short", R"(["t"])", {}, "invalid length 1, expected struct TooltipOptions with 2 elements"},
          {"array too long", R"(["t", 1, 2])", {}, "invalid length 3, expected fewer elements in array"},
          {"template of the wrong kind",
           R"({"template": null, "delay": 1})",
           {},
           "invalid type: null, expected a string"},
      });
}

using zarevo::CaptureOptionPayload;

// A record with a record, a map of string lists and a string list inside. A fault from an inner
// reader is passed on unchanged, without naming the outer field: languages without a target gives
// just "missing field `target`", the same text the Languages table expects.
TEST(Records, CaptureOptionPayload) {
  // Shared by the object row and the array row, which must read to the same record. The array form
  // also gives the field order: base64, webview, languages, the set, then the list.
  const CaptureOptionPayload full{
      "data:image/png;base64,AA==", "capture-0", Languages{"auto", "ko"}, {{"en", {"ko", "ja"}}}, {"en", "ko"}};
  // The missing-webview row leaves out supported_languages as well, and webview is named because
  // it comes earlier in the record. The set has to be an object, so even an empty array is
  // refused, and each of its entries has to be a list. The base64 text is kept as given, including
  // its data prefix.
  check<CaptureOptionPayload>(
      zarevo::read_capture_option_payload,
      {
          {"object",
           R"({"base64": "data:image/png;base64,AA==", "webview": "capture-0",
           "languages": {"source": "auto", "target": "ko"},
           "supported_language_set": {"en": ["ko", "ja"]}, "supported_languages": ["en", "ko"]})",
           full},
          {"array with languages as an array",
           R"(["data:image/png;base64,AA==", "capture-0", ["auto", "ko"], {"en": ["ko", "ja"]}, ["en", "ko"]])", full},
          {"languages without target, message passed on",
           R"({"base64": "", "webview": "", "languages": {"source": "auto"},
           "supported_language_set": {}, "supported_languages": []})",
           {},
           "missing field `target`"},
          {"languages of the wrong kind",
           R"({"base64": "", "webview": "", "languages": "ko", "supported_language_set": {}, "supported_languages": []})",
           {},
           "invalid type: string \"ko\", expected struct Languages"},
          {"set not a map",
           R"({"base64": "", "webview": "", "languages": ["a", "b"], "supported_language_set": [], "supported_languages": []})",
           {},
           "invalid type: sequence, expected a map"},
          {"set entry not a list",
           R"({"base64": "", "webview": "", "languages": ["a", "b"], "supported_language_set": {"en": "ko"}, "supported_languages": []})",
           {},
           "invalid type: string \"ko\", expected a sequence"},
          {"languages list element",
           R"({"base64": "", "webview": "", "languages": ["a", "b"], "supported_language_set": {}, "supported_languages": [1]})",
           {},
           "invalid type: integer `1`, expected a string"},
          {"missing webview, found in field order",
           R"({"base64": "", "languages": ["a", "b"], "supported_language_set": {}})",
           {},
           "missing field `webview`"},
          {"short array", R"(["", ""])", {}, "invalid length 2, expected struct CaptureOptionPayload with 5 elements"},
          {"not a record", "true", {}, "invalid type: boolean `true`, expected struct CaptureOptionPayload"},
      });
}

using zarevo::ScrollEvent;

// Read from the payload's text, so members count in the order they stand there.
TEST(Records, ScrollEvent) {
  // A table of its own, because this reader takes the text itself and not a parsed value.
  const struct {
    const char* name;
    // Passed on unparsed. That lets rows hold what a parsed object could no longer show: a field
    // given twice, the order of the members, and text that is cut off.
    const char* text;
    // Values are rounded to float, so 0.1 must equal 0.1f, and 1e300, far beyond the float range,
    // is accepted as infinity.
    std::optional<ScrollEvent> value;
    // With scroll_y written first and both members wrong, scroll_y is reported, although scroll_x
    // sorts first alphabetically. A repeated field is a fault even when both values are good. Byte
    // positions count from 1: the cut-off text has 12 bytes, so its end is reported as byte 13.
    const char* fault;
  } cases[] = {
      {"as the page sends it", R"({"scroll_x":0,"scroll_y":120})", ScrollEvent{0, 120}, nullptr},
      {"other order, fractions", R"({"scroll_y":-3.5,"scroll_x":1.25})", ScrollEvent{1.25f, -3.5f}, nullptr},
      {"array", "[1, 2]", ScrollEvent{1, 2}, nullptr},
      {"further members skipped", R"({"scroll_x":1,"scroll_y":2,"z":{"scroll_x":"a"}})", ScrollEvent{1, 2}, nullptr},
      {"rounded to f32", R"({"scroll_x":0.1,"scroll_y":1e300})",
       ScrollEvent{0.1f, std::numeric_limits<float>::infinity()}, nullptr},
      {"a field twice", R"({"scroll_x":1,"scroll_y":2,"scroll_x":3})", {}, "duplicate field `scroll_x`"},
      {"first bad member in text order",
       R"({"scroll_y":"a","scroll_x":true})",
       {},
       "invalid type: string \"a\", expected f32"},
      {"missing", R"({"scroll_x":1})", {}, "missing field `scroll_y`"},
      {"short array", "[1]", {}, "invalid length 1, expected struct ScrollEvent with 2 elements"},
      {"long array", "[1, 2, 3]", {}, "invalid length 3, expected fewer elements in array"},
      {"null", "null", {}, "invalid type: null, expected struct ScrollEvent"},
      {"not JSON", R"({"scroll_x":)", {}, "invalid JSON text at byte 13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollEvent out;
    // The row's text goes straight to the reader, so text that is not JSON comes back as a fault
    // like the others.
    const shell::Fault fault = zarevo::read_scroll_event(c.text, out);
    if (c.fault != nullptr) {
      EXPECT_EQ(fault, std::optional<std::string>(c.fault));
    } else {
      // Leaves the test at the first row that unexpectedly fails to read, before its record is
      // compared.
      ASSERT_EQ(fault, std::nullopt);
      EXPECT_EQ(out, *c.value);
    }
  }
}

using zarevo::LanguageItem;
using LanguageItems = std::vector<LanguageItem>;

// The `items` argument: a string whose content is the list's JSON text.
TEST(Records, LanguageItemList) {
  // Wraps the list's text once more as a JSON string, quotes escaped, since check parses the row
  // before the reader sees it. For example [] becomes "[]" with its quotes, and the reader
  // receives a string of two characters.
  const auto items = [](const char* text) { return Json(text).dump(); };
  // There are two layers and each has its own fault. A list passed directly fails the outer one
  // with "expected a string"; a string holding an object fails the inner one with "expected a
  // sequence". Byte positions refer to the inner text, without the added escapes: the cut-short
  // list is 30 bytes long and is reported at byte 31. Entries follow the usual record rules, so
  // they may be arrays, and {"label": 1} is reported for its number before the missing id.
  check<LanguageItems>(
      zarevo::read_language_items,
      {
          {"list", items(R"([{"id":"en","label":"English"},{"label":"한국어","id":"ko"}])"),
           LanguageItems{{"en", "English"}, {"ko", "한국어"}}},
          {"empty list", items("[]"), LanguageItems{}},
          {"entries as arrays", items(R"([["ja", "日本語"]])"), LanguageItems{{"ja", "日本語"}}},
          {"missing label", items(R"([{"id":"en"}])"), {}, "missing field `label`"},
          {"wrong kind before missing", items(R"([{"label":1}])"), {}, "invalid type: integer `1`, expected a string"},
          {"not a list", items(R"({"id":"en","label":"English"})"), {}, "invalid type: map, expected a sequence"},
          {"entry not a record", items("[5]"), {}, "invalid type: integer `5`, expected struct LanguageItem"},
          {"entry of three",
           items(R"([["en", "English", 1]])"),
           {},
           "invalid length 3, expected fewer elements in array"},
          {"not JSON text", items("en,ko"), {}, "invalid JSON text at byte 1"},
          {"cut short", items(R"([{"id":"en","label":"English"})"), {}, "invalid JSON text at byte 31"},
          {"the list itself, not its text",
           R"([{"id":"en","label":"English"}])",
           {},
           "invalid type: sequence, expected a string"},
      });
}

using zarevo::SystemSettingsPage;

// A page is given either as its name or as an object with that name as its only key and null as
// the value. Names are matched with their exact case, and the fault for an unknown one lists the
// accepted names in a fixed order.
TEST(Records, SystemSettingsPage) {
  // The object with two members is refused for their number, before it matters that A and B are
  // not pages. With a single known key, the value must be null, so {"StartupApps": 1} reports the
  // 1.
  check<SystemSettingsPage>(
      zarevo::read_system_settings_page,
      {
          {"StartupApps", R"("StartupApps")", SystemSettingsPage::StartupApps},
          {"Accessibility", R"("Accessibility")", SystemSettingsPage::Accessibility},
          {"ScreenRecording", R"("ScreenRecording")", SystemSettingsPage::ScreenRecording},
          {"object form", R"({"ScreenRecording": null})", SystemSettingsPage::ScreenRecording},
          {"wrong case",
           R"("startupapps")",
           {},
           "unknown variant `startupapps`, expected one of `StartupApps`, `Accessibility`, `ScreenRecording`"},
          {"object with a value", R"({"StartupApps": 1})", {}, "invalid type: integer `1`, expected null"},
          {"object with two members",
           R"({"A": null, "B": null})",
           {},
           "invalid value: map, expected map with a single key"},
          {"number", "5", {}, "invalid type: integer `5`, expected string or map"},
      });
  // The way back from a page to its text has to give the spelling the reader accepts.
  EXPECT_EQ(zarevo::name(SystemSettingsPage::StartupApps), "StartupApps");
  EXPECT_EQ(zarevo::name(SystemSettingsPage::ScreenRecording), "ScreenRecording");
}

}  // namespace
