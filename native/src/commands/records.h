#pragma once

// Records that pages send as command arguments or event payloads, with their readers. Each
// reader accepts the record as an object keyed by field name or as an array of the fields in
// order, and words its failures with the record's name, which pages see in the rejection.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/args.h"

namespace zarevo {

// A website-translation view's place, in logical pixels relative to main's outer frame.
struct Pos {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Pos&) const = default;
};

// Language identifiers of the hosted site, kept as received.
struct Languages {
  std::string source;
  std::string target;
  bool operator==(const Languages&) const = default;
};

struct TooltipOptions {
  std::string template_;  // mark-up of the tooltip; the key is "template"
  std::int32_t delay = 0;
  bool operator==(const TooltipOptions&) const = default;
};

// A rectangle in a capture window.
struct Area {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Area&) const = default;
};

struct CaptureOptionPayload {
  std::string base64;
  std::string webview;  // label of the capture window
  Languages languages;
  std::map<std::string, std::vector<std::string>> supported_language_set;
  std::vector<std::string> supported_languages;
  bool operator==(const CaptureOptionPayload&) const = default;
};

// Payload of "scroll": how far `original` is to follow `translate`.
struct ScrollEvent {
  float scroll_x = 0;
  float scroll_y = 0;
  bool operator==(const ScrollEvent&) const = default;
};

// One entry of a language list; lists travel as JSON text inside a string.
struct LanguageItem {
  std::string id;
  std::string label;
  bool operator==(const LanguageItem&) const = default;
};

enum class SystemSettingsPage { StartupApps, Accessibility, ScreenRecording };

shell::Fault read_pos(const shell::Json& value, Pos& out);
shell::Fault read_languages(const shell::Json& value, Languages& out);
shell::Fault read_tooltip_options(const shell::Json& value, TooltipOptions& out);
shell::Fault read_area(const shell::Json& value, Area& out);
shell::Fault read_capture_option_payload(const shell::Json& value, CaptureOptionPayload& out);
// From the payload's JSON text as the page sent it: members in text order, a field that
// stands twice refused.
shell::Fault read_scroll_event(std::string_view payload, ScrollEvent& out);
// {"isLogin": bool} or {"is_login": bool} (not both), or [bool]: the site's sign-in state.
shell::Fault read_login_event(const shell::Json& value, bool& out);
// {"url": text} or [text]: where the site went.
shell::Fault read_navigation_event(const shell::Json& value, std::string& out);
shell::Fault read_language_item(const shell::Json& value, LanguageItem& out);
// A string holding the JSON text of a list of LanguageItem, as the `items` argument carries it.
shell::Fault read_language_items(const shell::Json& value, std::vector<LanguageItem>& out);
// The variant's name as a string, or {"Name": null}; names are exact.
shell::Fault read_system_settings_page(const shell::Json& value, SystemSettingsPage& out);

// A theme text; null, from a page that had no theme to hand over, reads as "system".
shell::Fault read_theme_request(const shell::Json& value, std::string& out);

std::string_view name(SystemSettingsPage page);

// Written form of Languages in event payloads: {"source": ..., "target": ...}.
void to_json(shell::Json& out, const Languages& languages);

}  // namespace zarevo
