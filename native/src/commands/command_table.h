/*
 * Ties each command's name, argument list, kind of answer and handler slot together by one
 * position in a tuple. `command_rows` is the single source: the count, the name and answer arrays,
 * the handler tuple and the argument type a handler receives are all derived from it when
 * compiling. A call travels from its name through `find_command` to an index, then to the row at
 * that index, whose arguments are read into a fresh struct, and last to the handler at the same
 * index. Start-up code fills slots by name, and `unfilled` tells which it left empty.
 */
#pragma once

// The application's commands as data: each row names a command, lists its arguments in the
// order they are read, and says what it answers. The dispatcher walks the table; the bodies
// live elsewhere and are filled into the table's slots by the application, one typed handler
// per command.

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/records.h"
#include "shell/args.h"
#include "shell/invoke.h"

namespace zarevo {

// Recorded as data only: `run` does not compare it with what a handler resolves, so the handler
// itself has to keep to its row's kind.
enum class Answer { Null, Bool, String };

// Arguments of each command that takes any, members in reading order.
struct NoArgs {};
// Rows bind to these members by pointer, while the JSON key is a separate text in the row:
// `is_original` is read from "isOriginal". Renaming a member therefore leaves the key that pages
// send unchanged.
struct WebsiteTranslationCreate {
  std::string url;
  bool is_original = false;
  std::string script;
  Pos position;
};
struct WebsiteTranslationResize {
  bool is_original = false;
  Pos position;
};
struct WebsiteTranslationTranslate {
  Languages languages;
  std::string api;
  TooltipOptions tooltip;
};
struct WebsiteTranslationReload {
  Languages languages;
};
struct WebsiteTranslationLanguageOpen {
  std::string items;  // JSON text of a list of {id, label}
  std::string selected;
  std::string title;
};
struct WebsiteTranslationLanguageSelect {
  std::string selected;
};
struct MainCreate {
  std::string ua;
};
struct MiniModeOff {
  std::string url;
  std::string text;
};
struct GnbAccountOpen {
  std::string name;
  std::string email;
  // Read as a plain string, so a null is not turned into "system" as it is for `update_theme`.
  std::string theme;
  bool is_new = false;
};
struct BrowserOpen {
  std::string url;
};
struct OpenSystemSettings {
  SystemSettingsPage page = SystemSettingsPage::StartupApps;
};
struct UpdateTheme {
  // Filled by `read_theme_request`, so a page's null arrives here as "system".
  std::string theme;
};
struct SaveFile {
  std::string filename;
  std::string data;
};
struct WindowOpen {
  std::string url;
  std::string title;
  double width = 0;
  double height = 0;
  std::string script;
};
struct ErrorOpen {
  std::string title;
  std::string body;
  std::string button_label;
};
struct SendLogClick {
  std::string area;
};
struct LicenseOpen {
  std::string os;
};
struct ScreenCaptureOptionSend {
  // The whole record is one argument under the key "payload", so its fields sit one level deeper
  // than other commands' arguments.
  CaptureOptionPayload payload;
};
struct ScreenCaptureAreaSelected {
  std::string webview;
  Area area;
  std::string monitor;
};
struct ScreenCaptureComplete {
  Languages languages;
  std::string base64;
};
// The language set stays unparsed text here, so malformed JSON in it reaches the handler;
// `CaptureOptionPayload` carries its own set as a parsed map.
struct ShowRealtimeTranslator {
  std::string status;
  std::string supported_language_set;  // JSON text
  std::string selected_source_language;
  std::string selected_target_language;
  bool glossary_on = false;
};
struct HideRealtimeTranslator {
  bool is_translating = false;
};
struct RealtimeTranslatorLanguageOpen {
  std::string items;  // JSON text of a list of {id, label}
  std::string selected;
  std::string title;
};
struct RealtimeTranslatorLanguageSelect {
  std::string selected;
};
struct RealtimeTranslatorSettingsSelect {
  std::string view_type;
  std::string text_size;
};
struct ChangeAutostart {
  // True enables the start-at-logon entry, false disables it.
  bool open = false;
};
struct SettingOpen {
  // Optional so that a handler can tell "no section" from an empty string; this is the one
  // argument in the table read with `optional_arg`.
  std::optional<std::string> section;
};

// Rows with different argument lists are different types, which is why the table is a tuple and
// not an array. `Args` is kept by itself so that a row without fields still names a struct to read
// into.
template <class A, class... F>
struct Row {
  using Args = A;
  // Views the string literal written in the row, so it stays valid for the whole run.
  std::string_view name;
  Answer answer = Answer::Null;
  // Their order is the reading order, and so decides which of several bad arguments the page hears
  // about.
  std::tuple<F...> args;
};

namespace detail {
// Left without a body on purpose of the two cases below: a field that is neither `Arg` nor
// `OptionalArg` stops the build.
template <class F>
struct ArgsOfField;
template <class A, class T>
struct ArgsOfField<shell::Arg<A, T>> {
  using type = A;
};
// Needed for a row whose first field is optional, as in "setting_open".
template <class A, class T>
struct ArgsOfField<shell::OptionalArg<A, T>> {
  using type = A;
};
}  // namespace detail

// The argument struct is the one the arguments fill; a command without arguments gets NoArgs.
template <class... F>
constexpr auto row(std::string_view name, Answer answer, F... args) {
  // Decided when compiling, because asking for element 0 of an empty tuple in the other branch
  // would not build.
  if constexpr (sizeof...(F) == 0) {
    return Row<NoArgs>{name, answer, {}};
  } else {
    using A = typename detail::ArgsOfField<std::tuple_element_t<0, std::tuple<F...>>>::type;
    // Only the first field decides the struct: for "main_create" that field points into
    // `MainCreate`, so `A` is `MainCreate`. The other fields of a row must point into the same
    // struct.
    return Row<A, F...>{name, answer, {args...}};
  }
}

// clang-format off
inline constexpr auto command_rows = [] {
  using shell::arg;
  using shell::optional_arg;
  using shell::read_bool;
  using shell::read_f64;
  using shell::read_string;
  using A = Answer;
  // A row's place here is its index everywhere else, and the order must also match the permission
  // list. Moving a row shifts the derived arrays and slots with it, since nothing stores an index
  // by hand.
  return std::tuple{
    row("website_translation_create", A::Null,
        arg("url", &WebsiteTranslationCreate::url, read_string),
        arg("isOriginal", &WebsiteTranslationCreate::is_original, read_bool),
        arg("script", &WebsiteTranslationCreate::script, read_string),
        arg("position", &WebsiteTranslationCreate::position, read_pos)),
    row("website_translation_destroy", A::Null),
    row("website_translation_resize", A::Null,
        arg("isOriginal", &WebsiteTranslationResize::is_original, read_bool),
        arg("position", &WebsiteTranslationResize::position, read_pos)),
    row("website_translation_translate", A::Null,
        arg("languages", &WebsiteTranslationTranslate::languages, read_languages),
        arg("api", &WebsiteTranslationTranslate::api, read_string),
        arg("tooltip", &WebsiteTranslationTranslate::tooltip, read_tooltip_options)),
    row("website_translation_reload", A::Null,
        arg("languages", &WebsiteTranslationReload::languages, read_languages)),
    row("website_translation_language_open", A::Null,
        arg("items", &WebsiteTranslationLanguageOpen::items, read_string),
        arg("selected", &WebsiteTranslationLanguageOpen::selected, read_string),
        arg("title", &WebsiteTranslationLanguageOpen::title, read_string)),
    row("website_translation_language_select", A::Null,
        arg("selected", &WebsiteTranslationLanguageSelect::selected, read_string)),
    row("terminate", A::Null),
    row("background", A::Null),
    row("main_create", A::Null,
        arg("ua", &MainCreate::ua, read_string)),
    row("mini_mode_off", A::Null,
        arg("url", &MiniModeOff::url, read_string),
        arg("text", &MiniModeOff::text, read_string)),
    row("show_main", A::Null),
    row("gnb_account_open", A::Null,
        arg("name", &GnbAccountOpen::name, read_string),
        arg("email", &GnbAccountOpen::email, read_string),
        arg("theme", &GnbAccountOpen::theme, read_string),
        arg("isNew", &GnbAccountOpen::is_new, read_bool)),
    row("browser_open", A::Null,
        arg("url", &BrowserOpen::url, read_string)),
    row("update_history_open", A::Null),
    row("security_accessibility_open", A::Null),
    row("open_system_settings", A::Null,
        arg("page", &OpenSystemSettings::page, read_system_settings_page)),
    row("info_close", A::Null),
    row("listen_update_event", A::Null),
    row("update_theme", A::Null,
        arg("theme", &UpdateTheme::theme, read_theme_request)),
    row("get_update_server", A::String),
    row("save_file", A::Null,
        arg("filename", &SaveFile::filename, read_string),
        arg("data", &SaveFile::data, read_string)),
    row("window_open", A::Null,
        arg("url", &WindowOpen::url, read_string),
        arg("title", &WindowOpen::title, read_string),
        arg("width", &WindowOpen::width, read_f64),
        arg("height", &WindowOpen::height, read_f64),
        arg("script", &WindowOpen::script, read_string)),
    row("get_app_i18n_code", A::String),
    row("check_valid_installed", A::Bool),
    row("is_logged_in", A::Bool),
    row("error_open", A::Null,
        arg("title", &ErrorOpen::title, read_string),
        arg("body", &ErrorOpen::body, read_string),
        arg("buttonLabel", &ErrorOpen::button_label, read_string)),
    row("security_screen_recording_open", A::Null),
    row("text_translation_ready", A::Null),
    row("send_log_click", A::Null,
        arg("area", &SendLogClick::area, read_string)),
    row("license_open", A::Null,
        arg("os", &LicenseOpen::os, read_string)),
    row("capture_close", A::Null),
    row("screen_capture_start", A::Null),
    row("screen_capture_retry", A::Null),
    row("screen_capture_option_send", A::Null,
        arg("payload", &ScreenCaptureOptionSend::payload, read_capture_option_payload)),
    row("screen_capture_area_selected", A::Null,
        arg("webview", &ScreenCaptureAreaSelected::webview, read_string),
        arg("area", &ScreenCaptureAreaSelected::area, read_area),
        arg("monitor", &ScreenCaptureAreaSelected::monitor, read_string)),
    row("screen_capture_complete", A::Null,
        arg("languages", &ScreenCaptureComplete::languages, read_languages),
        arg("base64", &ScreenCaptureComplete::base64, read_string)),
    row("check_microphone_permission", A::Bool),
    row("security_microphone_open", A::Null),
    row("reset_microphone_permission", A::Null),
    row("show_realtime_translator", A::Null,
        arg("status", &ShowRealtimeTranslator::status, read_string),
        arg("supportedLanguageSet", &ShowRealtimeTranslator::supported_language_set, read_string),
        arg("selectedSourceLanguage", &ShowRealtimeTranslator::selected_source_language, read_string),
        arg("selectedTargetLanguage", &ShowRealtimeTranslator::selected_target_language, read_string),
        arg("glossaryOn", &ShowRealtimeTranslator::glossary_on, read_bool)),
    row("hide_realtime_translator", A::Null,
        arg("isTranslating", &HideRealtimeTranslator::is_translating, read_bool)),
    row("realtime_translator_language_open", A::Null,
        arg("items", &RealtimeTranslatorLanguageOpen::items, read_string),
        arg("selected", &RealtimeTranslatorLanguageOpen::selected, read_string),
        arg("title", &RealtimeTranslatorLanguageOpen::title, read_string)),
    row("realtime_translator_language_select", A::Null,
        arg("selected", &RealtimeTranslatorLanguageSelect::selected, read_string)),
    row("realtime_translator_language_close", A::Null),
    row("realtime_translator_settings_open", A::Null),
    row("realtime_translator_settings_close", A::Null),
    row("realtime_translator_settings_select", A::Null,
        arg("viewType", &RealtimeTranslatorSettingsSelect::view_type, read_string),
        arg("textSize", &RealtimeTranslatorSettingsSelect::text_size, read_string)),
    row("realtime_translator_history", A::Null),
    row("realtime_translator_refresh", A::Null),
    row("change_autostart", A::Null,
        arg("open", &ChangeAutostart::open, read_bool)),
    row("check_autostart", A::Bool),
    row("setting_open", A::Null,
        optional_arg("section", &SettingOpen::section, read_string)),
    row("autostart_alert_close", A::Null),
  };
}();
// clang-format on

using CommandRows = std::remove_const_t<decltype(command_rows)>;
// 54 with the rows above, so valid indexes run from 0 to 53 and 54 itself serves as the "not
// found" result.
inline constexpr std::size_t command_count = std::tuple_size_v<CommandRows>;

inline constexpr std::array<std::string_view, command_count> command_names = [] {
  return std::apply([](const auto&... r) { return std::array{r.name...}; }, command_rows);
}();

// Same order as the names: "get_update_server" is at index 20 in both, and its answer here is
// `String`.
inline constexpr std::array<Answer, command_count> command_answers = [] {
  return std::apply([](const auto&... r) { return std::array{r.answer...}; }, command_rows);
}();

// Position of a name in the table, or command_count. Exact bytes, case included: no prefix,
// no trimming.
constexpr std::size_t find_command(std::string_view name) {
  // "terminate" gives 7; "Terminate" matches nothing, so the search ends at `end()` and gives 54.
  // The first match wins, so a second row with the same name could never be reached.
  return static_cast<std::size_t>(std::find(command_names.begin(), command_names.end(), name) - command_names.begin());
}

// `args` refers to a local of `run` and is gone once the handler returns, so work that finishes
// later must copy what it needs. `std::function` also requires a copyable callable, which rules
// out a lambda that captures a move-only value.
template <class A>
using Handler = std::function<void(shell::Invocation& call, const A& args)>;

// A command name as a template argument, so that filling a slot is checked when compiling.
template <std::size_t N>
struct CommandName {
  // Public because a class type used as a template argument may have no private members. N counts
  // the closing null of the literal, which `view` drops: "is_logged_in" has N = 13 and a view of
  // 12 characters.
  char text[N]{};
  consteval CommandName(const char (&name)[N]) { std::copy_n(name, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// Turns a literal name into its index with no search at run time.
template <CommandName name>
constexpr std::size_t command_index = [] {
  // Stored as a constant first so that the assertion below can test it; a misspelt name then fails
  // with that message instead of an out-of-range tuple error.
  constexpr std::size_t index = find_command(name.view());
  static_assert(index < command_count, "no command of that name in the table");
  return index;
}();

// For "save_file" this is `SaveFile`, and for "terminate", which takes nothing, `NoArgs`.
template <CommandName name>
using ArgsOf = typename std::tuple_element_t<command_index<name>, CommandRows>::Args;

namespace detail {
template <class Rows>
struct HandlersOf;
template <class... R>
struct HandlersOf<std::tuple<R...>> {
  using type = std::tuple<Handler<typename R::Args>...>;
};
}  // namespace detail

// The table with one handler slot per command. Slots are filled once at start-up and read on
// the event-loop thread.
class CommandTable {
public:
  // The slot's type follows from the name, so a handler written for another command's struct does
  // not compile. One that takes `NoArgs` fits every command without arguments, which lets several
  // slots share a body.
  template <CommandName name>
  void fill(Handler<ArgsOf<name>> handler) {
    // Filling a slot again replaces the earlier handler without notice, and an empty handler makes
    // the slot count as unfilled.
    std::get<command_index<name>>(handlers_) = std::move(handler);
  }

  // False when the name is not in the table: the call is then left unanswered for the shell
  // to reject. Otherwise reads the arguments in table order and runs the command's handler,
  // which answers; a failed argument, or an empty slot, rejects the call instead.
  bool invoke_handler(shell::Invocation& call) const;

  // Names whose slot is still empty, in table order.
  std::vector<std::string_view> unfilled() const;

private:
  // Each instance has the same signature whatever its argument struct, so `invoke_handler` can
  // keep them in one array and pick by an index known only at run time. The body can stay in the
  // source file because only that function instantiates it.
  template <std::size_t I>
  void run(shell::Invocation& call) const;

  // Slots start out empty. The shell's handler made by `command_handler` holds a reference to this
  // table, so the table must outlive it and stay where it is.
  typename detail::HandlersOf<CommandRows>::type handlers_;
};

// "Command {} is not available in this build": the answer of a command whose slot is empty.
std::string not_available(std::string_view command);

}  // namespace zarevo
