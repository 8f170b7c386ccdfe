// Whole rejection texts of calls whose other arguments are all valid, as the calling page
// receives them. A call that reads gets as far as the (empty) handler slot.

#include <gtest/gtest.h>

#include <string>

#include "commands/command_table.h"

namespace {

using shell::Json;

// Each row of the table below gives a command, its arguments as JSON text and the one text that
// must come back. The test hands these to this function, which parses the arguments, invokes the
// command on a table without handlers and turns the reply into a string, so rejected and resolved
// calls can be compared in the same way. Arguments that read correctly therefore also end in a
// rejection, the one for an empty handler slot, and read_ok supplies its text.
std::string answer_of(const zarevo::CommandTable& table, const std::string& command, const std::string& json) {
  // This stays in place if nothing replies, so a missing answer shows up as a text mismatch in the
  // caller.
  std::string text = "<no answer>";
  // The responder holds text and open by reference. Both are declared before invocation, so they
  // outlive it and are still there if it replies while being destroyed.
  bool open = true;
  shell::Invocation invocation(command, shell::Payload{Json::parse(json)}, shell::Caller{},
                               [&](const shell::Reply& reply) {
                                 // A reply after the handler has returned must not change the text
                                 // that is being returned.
                                 if (!open) return;
                                 // The prefix keeps a resolved call from passing for a rejection:
                                 // a reply of null would read "resolved null".
                                 text = reply.ok ? "resolved " + reply.value.dump() : reply.value.get<std::string>();
                               });
  // True is expected for rejected calls too. The rejection travels through the reply, not through
  // this result.
  EXPECT_TRUE(table.invoke_handler(invocation));
  // Set before the return, because invocation is destroyed only after the return value has been
  // made.
  open = false;
  return text;
}

// One call and its expected answer. The two std::string members are built at run time, from joined
// fragments or from read_ok; the other two are plain literals.
struct Case {
  const char* name;
  const char* command;
  std::string json;
  std::string rejection;
};

// Expected text for arguments that all read: the call gets past them and is turned away only
// because no handler is filled in. Use it for rows that must be accepted.
std::string read_ok(const char* command) {
  return zarevo::not_available(command);
}

// Valid arguments the cases build on.
const std::string create_args = R"("url": "https://example.org", "isOriginal": true, "script": "s")";
// Everything screen_capture_area_selected needs except the area, without the outer braces, so that
// a row can add its own area and close the object.
const std::string area_args = R"("webview": "capture-0", "monitor": "HDMI-1")";
// The payload without its languages. It sits inside the nested payload object, so a row using it
// closes with two braces.
const std::string capture_rest =
    R"("base64": "", "webview": "capture-0", "supported_language_set": {}, "supported_languages": [])";

// The rows must stay below the fragments they join: these are built at start-up in the order they
// stand in the file. Several rows fix which of two faults wins. An area of only {"width": true} is
// reported for the boolean, not for the missing x, and a create call lacking both url and script
// names url. Range rows sit outside the type: 4294967296 is one more than a u32 holds. An optional
// argument, such as section of setting_open, may be absent or null, but a number in its place is
// still rejected.
const Case cases[] = {
    {"position null", "website_translation_create", "{" + create_args + R"(, "position": null})",
     "invalid args `position` for command `website_translation_create`: invalid type: null, expected struct Pos"},
    {"position of three numbers", "website_translation_resize", R"({"isOriginal": false, "position": [1, 2, 3]})",
     "invalid args `position` for command `website_translation_resize`: invalid length 3, expected struct Pos with 4 "
     "elements"},
    {"position of five numbers", "website_translation_resize", R"({"isOriginal": false, "position": [1, 2, 3, 4, 5]})",
     "invalid args `position` for command `website_translation_resize`: invalid length 5, expected fewer elements in "
     "array"},
    {"position without height", "website_translation_resize",
     R"({"isOriginal": false, "position": {"x": 1, "y": 2, "width": 3}})",
     "invalid args `position` for command `website_translation_resize`: missing field `height`"},
    {"area with X", "screen_capture_area_selected",
     "{" + area_args + R"(, "area": {"X": 1, "y": 2, "width": 3, "height": 4}})",
     "invalid args `area` for command `screen_capture_area_selected`: missing field `x`"},
    {"area x beyond i32", "screen_capture_area_selected",
     "{" + area_args + R"(, "area": {"x": 3000000000, "y": 2, "width": 3, "height": 4}})",
     "invalid args `area` for command `screen_capture_area_selected`: invalid value: integer `3000000000`, expected "
     "i32"},
    {"area width beyond u32", "screen_capture_area_selected",
     "{" + area_args + R"(, "area": {"x": 1, "y": 2, "width": 4294967296, "height": 4}})",
     "invalid args `area` for command `screen_capture_area_selected`: invalid value: integer `4294967296`, expected "
     "u32"},
    {"area of only width true", "screen_capture_area_selected", "{" + area_args + R"(, "area": {"width": true}})",
     "invalid args `area` for command `screen_capture_area_selected`: invalid type: boolean `true`, expected u32"},
    {"area negative height", "screen_capture_area_selected",
     "{" + area_args + R"(, "area": {"x": 1, "y": 2, "width": 3, "height": -4}})",
     "invalid args `area` for command `screen_capture_area_selected`: invalid value: integer `-4`, expected u32"},
    {"area x a whole float", "screen_capture_area_selected",
     "{" + area_args + R"(, "area": {"x": 12.0, "y": 2, "width": 3, "height": 4}})",
     "invalid args `area` for command `screen_capture_area_selected`: invalid type: floating point `12.0`, expected "
     "i32"},
    {"area width with an exponent", "screen_capture_area_selected", "{" + area_args + R"(, "area": [1, 2, 1e2, 4]})",
     "invalid args `area` for command `screen_capture_area_selected`: invalid type: floating point `100.0`, expected "
     "u32"},
    {"tooltip 12.5", "website_translation_translate", R"({"languages": ["en", "ko"], "api": "a", "tooltip": 12.5})",
     "invalid args `tooltip` for command `website_translation_translate`: invalid type: floating point `12.5`, "
     "expected struct TooltipOptions"},
    {"languages empty array", "website_translation_reload", R"({"languages": []})",
     "invalid args `languages` for command `website_translation_reload`: invalid length 0, expected struct Languages "
     "with 2 elements"},
    {"payload languages without target", "screen_capture_option_send",
     R"({"payload": {"languages": {"source": "auto"}, )" + capture_rest + "}}",
     "invalid args `payload` for command `screen_capture_option_send`: missing field `target`"},
    {"screen_capture_complete without languages", "screen_capture_complete", R"({"base64": "AA=="})",
     "invalid args `languages` for command `screen_capture_complete`: command screen_capture_complete missing "
     "required key languages"},
    {"extra member of a wrong kind beside the position", "website_translation_resize",
     R"({"isOriginal": false, "position": {"x": 1, "y": 2, "width": 3, "height": 4, "z": "far"}})",
     read_ok("website_translation_resize")},
    {"create without url and script names url", "website_translation_create",
     R"({"isOriginal": true, "position": [0, 0, 1, 1]})",
     "invalid args `url` for command `website_translation_create`: command website_translation_create missing "
     "required key url"},
    {"create without script, isOriginal true", "website_translation_create",
     R"({"url": "https://example.org", "isOriginal": true, "position": [0, 0, 1, 1]})",
     "invalid args `script` for command `website_translation_create`: command website_translation_create missing "
     "required key script"},
    {"bool given as 1", "hide_realtime_translator", R"({"isTranslating": 1})",
     "invalid args `isTranslating` for command `hide_realtime_translator`: invalid type: integer `1`, expected a "
     "boolean"},
    {"bool given as a string", "change_autostart", R"({"open": "true"})",
     "invalid args `open` for command `change_autostart`: invalid type: string \"true\", expected a boolean"},
    {"number given as a string", "window_open",
     R"({"url": "u", "title": "t", "width": "800", "height": 600, "script": ""})",
     "invalid args `width` for command `window_open`: invalid type: string \"800\", expected f64"},
    {"string escaped in the found value", "browser_open", R"({"url": ["x"], "other": 1})",
     "invalid args `url` for command `browser_open`: invalid type: sequence, expected a string"},
    {"escaped string found", "hide_realtime_translator", R"({"isTranslating": "a\"b\\c\nd\te\u0000f\u0007\u0301가"})",
     "invalid args `isTranslating` for command `hide_realtime_translator`: invalid type: string "
     "\"a\\\"b\\\\c\\nd\\te\\0f\\u{7}\\u{301}가\", expected a boolean"},
    {"setting_open with a number", "setting_open", R"({"section": 2})",
     "invalid args `section` for command `setting_open`: invalid type: integer `2`, expected a string"},
    {"setting_open without section", "setting_open", "{}", read_ok("setting_open")},
    {"setting_open with null", "setting_open", R"({"section": null})", read_ok("setting_open")},
    {"page StartupApps", "open_system_settings", R"({"page": "StartupApps"})", read_ok("open_system_settings")},
    {"page as an object", "open_system_settings", R"({"page": {"StartupApps": null}})",
     read_ok("open_system_settings")},
    {"page in the wrong case", "open_system_settings", R"({"page": "startupapps"})",
     "invalid args `page` for command `open_system_settings`: unknown variant `startupapps`, expected one of "
     "`StartupApps`, `Accessibility`, `ScreenRecording`"},
    {"page object with a value", "open_system_settings", R"({"page": {"StartupApps": 1}})",
     "invalid args `page` for command `open_system_settings`: invalid type: integer `1`, expected null"},
    {"page object with two members", "open_system_settings", R"({"page": {"A": null, "B": null}})",
     "invalid args `page` for command `open_system_settings`: invalid value: map, expected map with a single key"},
    {"page a number", "open_system_settings", R"({"page": 5})",
     "invalid args `page` for command `open_system_settings`: invalid type: integer `5`, expected string or map"},
};

TEST(CommandRejection, TextsAsThePageReceivesThem) {
  // No fill function is called on this table, which is what makes read_ok the right answer for
  // accepted arguments. One constant table serves all rows.
  const zarevo::CommandTable table;
  for (const auto& c : cases) {
    // Puts the row's name into any failure message, including one raised inside answer_of.
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT, so one wrong text does not hide the rows after it.
    EXPECT_EQ(answer_of(table, c.command, c.json), c.rejection);
  }
}

}  // namespace
