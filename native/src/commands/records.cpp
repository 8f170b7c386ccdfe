/*
 * Turns the JSON that pages send into the plain structs that handlers and event listeners use.
 * Each record constant binds JSON keys to members and names a reader for each value; the public
 * functions hand such a constant to the shell's generic record readers. Small readers are combined
 * into larger ones, as the capture payload does with the languages record. An empty fault means
 * success, and a fault is passed up as it came.
 */
#include "commands/records.h"

#include <array>
#include <utility>

namespace zarevo {

namespace {

using shell::field;

// The order matters as well as the keys: the array form [10, 20, 300, 200] gives x 10, y 20, width
// 300 and height 200.
constexpr auto pos_record =
    shell::record("Pos", field("x", &Pos::x, shell::read_f64), field("y", &Pos::y, shell::read_f64),
                  field("width", &Pos::width, shell::read_f64), field("height", &Pos::height, shell::read_f64));

// Serves both as a direct argument and as a nested field of the capture payload, so a change of
// key affects both.
constexpr auto languages_record = shell::record("Languages", field("source", &Languages::source, shell::read_string),
                                                field("target", &Languages::target, shell::read_string));

// The member has a trailing underscore because `template` is a C++ keyword; the page's key does
// not.
constexpr auto tooltip_options_record =
    shell::record("TooltipOptions", field("template", &TooltipOptions::template_, shell::read_string),
                  field("delay", &TooltipOptions::delay, shell::read_i32));

// Whole numbers, unlike `Pos`. Position is signed, so it can lie left of or above the origin; size
// is unsigned.
constexpr auto area_record =
    shell::record("Area", field("x", &Area::x, shell::read_i32), field("y", &Area::y, shell::read_i32),
                  field("width", &Area::width, shell::read_u32), field("height", &Area::height, shell::read_u32));

constexpr auto scroll_event_record =
    shell::record("ScrollEvent", field("scroll_x", &ScrollEvent::scroll_x, shell::read_f32),
                  field("scroll_y", &ScrollEvent::scroll_y, shell::read_f32));

constexpr auto language_item_record = shell::record("LanguageItem", field("id", &LanguageItem::id, shell::read_string),
                                                    field("label", &LanguageItem::label, shell::read_string));

// Gives the record reader a member to fill, so that callers can receive a bare bool.
struct LoginEvent {
  bool is_login = false;
};

// The site sends "isLogin"; "is_login" is taken too, and is the name the messages give.
constexpr auto login_event_record =
    shell::record("LoginEvent", field("is_login", &LoginEvent::is_login, shell::read_bool, "isLogin"));

// Plays the same part for a bare string.
struct NavigationChangeEvent {
  std::string url;
};

constexpr auto navigation_change_event_record =
    shell::record("NavigationChangeEvent", field("url", &NavigationChangeEvent::url, shell::read_string));

// Named because it is used twice: for the plain list, and as the reader of each value in the map
// of language sets.
constexpr auto read_string_list = shell::read_sequence<std::string, shell::read_string>;

// `languages` goes through the Languages reader, whose message is passed on unchanged.
constexpr auto capture_option_payload_record =
    shell::record("CaptureOptionPayload", field("base64", &CaptureOptionPayload::base64, shell::read_string),
                  field("webview", &CaptureOptionPayload::webview, shell::read_string),
                  field("languages", &CaptureOptionPayload::languages, shell::record_reader<languages_record>),
                  field("supported_language_set", &CaptureOptionPayload::supported_language_set,
                        shell::read_map<std::vector<std::string>, read_string_list>),
                  field("supported_languages", &CaptureOptionPayload::supported_languages, read_string_list));

// In the order of the enum.
constexpr std::array<std::string_view, 3> system_settings_pages = {"StartupApps", "Accessibility", "ScreenRecording"};

}  // namespace

shell::Fault read_pos(const shell::Json& value, Pos& out) {
  return shell::read_record(pos_record, value, out);
}

shell::Fault read_languages(const shell::Json& value, Languages& out) {
  return shell::read_record(languages_record, value, out);
}

shell::Fault read_tooltip_options(const shell::Json& value, TooltipOptions& out) {
  return shell::read_record(tooltip_options_record, value, out);
}

shell::Fault read_area(const shell::Json& value, Area& out) {
  return shell::read_record(area_record, value, out);
}

shell::Fault read_capture_option_payload(const shell::Json& value, CaptureOptionPayload& out) {
  return shell::read_record(capture_option_payload_record, value, out);
}

// Takes the raw text and not a parsed value, so that a repeated key can still be noticed.
shell::Fault read_scroll_event(std::string_view payload, ScrollEvent& out) {
  return shell::read_record_text(scroll_event_record, payload, out);
}

shell::Fault read_login_event(const shell::Json& value, bool& out) {
  LoginEvent event;
  // Reading goes into the local `event` first, so `out` keeps its old value on failure.
  if (auto fault = shell::read_record(login_event_record, value, event)) return fault;
  out = event.is_login;
  return {};
}

shell::Fault read_navigation_event(const shell::Json& value, std::string& out) {
  NavigationChangeEvent event;
  if (auto fault = shell::read_record(navigation_change_event_record, value, event)) return fault;
  out = std::move(event.url);
  return {};
}

shell::Fault read_language_item(const shell::Json& value, LanguageItem& out) {
  return shell::read_record(language_item_record, value, out);
}

// Two layers are undone: the value must be a string, and the text inside it is then parsed as a
// list whose elements go through the language item record.
shell::Fault read_language_items(const shell::Json& value, std::vector<LanguageItem>& out) {
  constexpr auto read_list = shell::read_sequence<LanguageItem, shell::record_reader<language_item_record>>;
  return shell::read_json_text<std::vector<LanguageItem>, read_list>(value, out);
}

shell::Fault read_theme_request(const shell::Json& value, std::string& out) {
  // Only null gets the default; an empty string stays empty, and the text is not checked against
  // known themes.
  if (value.is_null()) {
    out = "system";
    return {};
  }
  return shell::read_string(value, out);
}

shell::Fault read_system_settings_page(const shell::Json& value, SystemSettingsPage& out) {
  std::size_t index = 0;
  // The index is a position in `system_settings_pages`: "ScreenRecording" gives 2, which the cast
  // turns into the third enumerator. Array and enum must therefore change together.
  if (auto fault = shell::read_unit_variant(value, system_settings_pages, index)) return fault;
  out = static_cast<SystemSettingsPage>(index);
  return {};
}

// There is no range check, so `page` must be one of the declared enumerators. The view points to a
// literal and does not expire.
std::string_view name(SystemSettingsPage page) {
  return system_settings_pages[static_cast<std::size_t>(page)];
}

// Replaces whatever `out` held. The keys match `languages_record`, so `read_languages` can read
// the result back.
void to_json(shell::Json& out, const Languages& languages) {
  out = shell::Json{{"source", languages.source}, {"target", languages.target}};
}

}  // namespace zarevo
