// Readers of the argument records, with the texts pages receive when a record does not read.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "commands/records.h"

namespace {

using shell::Json;

template <class T>
struct Case {
  const char* name = nullptr;
  const char* json = nullptr;
  std::optional<T> value;
  const char* fault = nullptr;
};

template <class T>
void check(shell::Reader<T> read, std::initializer_list<Case<T>> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    T out{};
    const shell::Fault fault = read(Json::parse(c.json), out);
    if (c.fault != nullptr) {
      EXPECT_EQ(fault, std::optional<std::string>(c.fault));
    } else {
      ASSERT_EQ(fault, std::nullopt);
      EXPECT_EQ(out, *c.value);
    }
  }
}

using zarevo::Languages;

TEST(Records, Languages) {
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
          {"a string", R"("ko")", {}, "invalid type: string \"ko\", expected struct Languages"},
          {"null", "null", {}, "invalid type: null, expected struct Languages"},
      });
}

TEST(Records, LanguagesWrittenFormHasSourceThenTarget) {
  Languages read_from_array;
  ASSERT_EQ(zarevo::read_languages(Json::parse(R"(["en", "ko"])"), read_from_array), std::nullopt);
  EXPECT_EQ(Json(read_from_array).dump(), R"({"source":"en","target":"ko"})");
}

using zarevo::Pos;

TEST(Records, Pos) {
  check<Pos>(
      zarevo::read_pos,
      {
          {"object", R"({"x": 1, "y": 2.5, "width": 300, "height": -4})", Pos{1, 2.5, 300, -4}},
          {"array reads like the object", "[1, 2.5, 300, -4]", Pos{1, 2.5, 300, -4}},
          {"extra member of a wrong kind ignored", R"({"x": 0, "y": 0, "width": 0, "height": 0, "z": "no"})",
           Pos{0, 0, 0, 0}},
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

TEST(Records, Area) {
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
              });
}

using zarevo::TooltipOptions;

TEST(Records, TooltipOptions) {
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
      });
}

using zarevo::CaptureOptionPayload;

TEST(Records, CaptureOptionPayload) {
  const CaptureOptionPayload full{
      "data:image/png;base64,AA==", "capture-0", Languages{"auto", "ko"}, {{"en", {"ko", "ja"}}}, {"en", "ko"}};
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

using zarevo::SystemSettingsPage;

TEST(Records, SystemSettingsPage) {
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
  EXPECT_EQ(zarevo::name(SystemSettingsPage::StartupApps), "StartupApps");
  EXPECT_EQ(zarevo::name(SystemSettingsPage::ScreenRecording), "ScreenRecording");
}

}  // namespace
