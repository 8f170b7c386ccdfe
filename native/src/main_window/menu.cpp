/*
 * Builds the menu bar of main and the tray menu from lists of item ids, and carries out clicks on
 * them. The id links the tables: layout() turns it into an entry with its text from kItemTexts,
 * and a click hands the same id to on_menu_event, which finds its row in kActions. Menus are
 * rebuilt whole when a sign-in report arrives, while the two history items can also be switched
 * alone. setup_menus installs the click handlers, so it must run before a click can have an
 * effect.
 */
#include "main_window/menu.h"

#include <array>
#include <span>
#include <string_view>

#include "app/locale.h"
#include "app/process_state.h"
#include "app/utils.h"
#include "main_window/browser.h"
#include "main_window/site_address.h"
#include "report/report.h"
#include "windows/click_log.h"
#include "windows/language.h"
#include "windows/webview_window.h"

namespace zarevo {

namespace {

using shell::EditCommand;
using shell::MenuEntry;

// Where each item's text comes from; the history items have fixed texts.
struct ItemText {
  std::string_view id;
  std::string_view section;
  std::string_view key;
};

// An id used in a layout needs a row here, or item_text shows the bare id as its label, and a row
// in kActions, or its click does nothing.
constexpr std::array<ItemText, 14> kItemTexts = {{
    {"version", "desktop", "DESKTOP_DIVU_INFO"},
    {"setting", "desktop", "DESKTOP_SETTINGS"},
    {"move-web", "desktop", "DESKTOP_OPEN_DIVU_WEB"},
    {"login", "desktop", "DESKTOP_LOG_IN"},
    {"logout", "common", "LOGOUT"},
    {"quit", "desktop", "DESKTOP_EXIT"},
    {"text", "desktop", "DESKTOP_TEXT_TRANSLATION"},
    {"image", "desktop", "DESKTOP_IMAGE_TRANSLATION"},
    {"docs", "desktop", "DESKTOP_DOCUMENT_TRANSLATION"},
    {"voice", "desktop", "DESKTOP_VOICE_TRANSLATION"},
    {"website", "desktop", "DESKTOP_WEBSITE_TRANS"},
    {"screen_capture", "desktop", "DESKTOP_CAPTURE_TRANSLATE"},
    {"account", "desktop", "DESKTOP_ACCOUNT_MANAGEMENT"},
    {"translation", "common", "MANAGE_TRANSLATE"},
}};

constexpr std::string_view kBackText = "\xE3\x80\x88";     // U+3008
constexpr std::string_view kForwardText = "\xE3\x80\x89";  // U+3009

// Layouts as lists of ids: "" is a separator, "sign-in" the login or logout item.
constexpr std::string_view kSep = "";
// A placeholder, not an item: layout() swaps it for login or logout, so on_menu_event has no row
// for it.
constexpr std::string_view kSignIn = "sign-in";
constexpr std::array<std::string_view, 7> kHomeLayout = {"version", kSep, "setting", "move-web", kSignIn, kSep, "quit"};
constexpr std::array<std::string_view, 10> kMoveLayout = {"text", "image",          "docs", "voice",   "website",
                                                          kSep,   "screen_capture", kSep,   "account", "translation"};
constexpr std::array<std::string_view, 12> kTrayLayout = {
    "text", "image", "docs", "voice", "website", kSep, "screen_capture", kSep, kSignIn, "setting", kSep, "quit"};

struct EditText {
  EditCommand command;
  std::string_view key;
};
// These entries carry an edit command instead of an id, so kActions has no rows for them.
constexpr std::array<EditText, 4> kEditTexts = {{
    {EditCommand::Cut, "DESKTOP_CUT"},
    {EditCommand::Copy, "DESKTOP_COPY"},
    {EditCommand::Paste, "DESKTOP_PASTE"},
    {EditCommand::SelectAll, "DESKTOP_SELECT_ALL"},
}};

// A text the language file lacks is a broken build: reported, then the English text, or
// the key when even that is missing, so that the menu still works.
std::string required_text(const shell::Json& texts, std::string_view section, std::string_view key) {
  if (const std::string* text = find_text(texts, section, key)) return *text;
  report(Level::Error, "[build_menu] the language file has no text " + std::string(section) + "." + std::string(key));
  const auto english = read_language_file(language_files(), "en");
  if (english.texts) {
    if (const std::string* text = find_text(*english.texts, section, key)) return *text;
  }
  return std::string(key);
}

std::string item_text(const shell::Json& texts, std::string_view id) {
  for (const auto& item : kItemTexts) {
    if (item.id == id) return required_text(texts, item.section, item.key);
  }
  return std::string(id);
}

shell::Menu layout(const shell::Json& texts, std::span<const std::string_view> ids, bool signed_in) {
  shell::Menu menu;
  for (std::string_view id : ids) {
    if (id == kSep) {
      menu.push_back(MenuEntry::separator());
      continue;
    }
    // Swapped before both the text lookup and the entry are made, so label and click id agree:
    // signed in gives logout for both. The loop variable is a copy, and the shared layout stays as
    // it was.
    if (id == kSignIn) id = signed_in ? "logout" : "login";
    menu.push_back(MenuEntry::item(std::string(id), item_text(texts, id)));
  }
  return menu;
}

shell::Menu edit_menu(const shell::Json& texts) {
  shell::Menu menu;
  // The only texts that may be missing: the entry then keeps the platform's own label.
  for (const auto& [command, key] : kEditTexts) {
    const std::string* text = find_text(texts, "desktop", key);
    menu.push_back(MenuEntry::edit_entry(command, text ? *text : std::string()));
  }
  return menu;
}

// --- clicks ------------------------------------------------------------------------------

void step_history(shell::App& app, const char* script) {
  auto& platform = app.platform();
  if (!platform.has_window("main")) return;
  if (!platform.evaluate_script("main", script)) report(Level::Error, "[on_menu_event] history script refused by main");
  show_webview_window(app, "main", false);
}

// Signs nobody in or out itself: it shows main and sends the page there the type, login or logout,
// as an onAccountMenuSelect event.
void account_request(shell::App& app, const char* type) {
  show_webview_window(app, "main", true);
  emit_account_menu_select(app, "main", type);
}

void open_own_window(shell::App& app, const char* label) {
  close_capture_windows(app);
  open_webview_window(app, label, true);
}

// Runs as the prepare step of screen_capture, because the visibility has to be read before the
// capture starts.
void note_main_visibility(shell::App& app) {
  process_state().main_visible_before_capture.set(is_webview_window_visible(app, "main"));
}

// One row per item: its click code (none for login), whether the code goes out after the
// action instead of before it, and the action; `prepare`, when set, runs before the code.
struct MenuAction {
  std::string_view id;
  const char* code;
  bool log_after;
  // A plain function pointer, so a row's lambda can capture nothing and gets the app as its
  // argument. It is called without a test, so each row must set it.
  void (*run)(shell::App&);
  void (*prepare)(shell::App&) = nullptr;
};

// The count in the type must equal the number of rows: a larger one would add blank rows whose run
// is null. Ids must be unique, since the search stops at the first match.
constexpr std::array<MenuAction, 16> kActions = {{
    {"text", "mau.text", false, [](shell::App& a) { navigate_main(a, "/"); }},
    {"image", "mau.image", false, [](shell::App& a) { navigate_main(a, "/image"); }},
    {"docs", "mau.docs", false, [](shell::App& a) { navigate_main(a, "/docs"); }},
    {"voice", "mau.voice", false, [](shell::App& a) { navigate_main(a, "/voice"); }},
    {"website", "mau.website", false, [](shell::App& a) { navigate_main(a, "/website"); }},
    {"screen_capture", "mau.capimage", false, start_screen_capture, note_main_visibility},
    {"login", nullptr, false, [](shell::App& a) { account_request(a, "login"); }},
    {"logout", "mau.logout", false, [](shell::App& a) { account_request(a, "logout"); }},
    {"move-web", "mau.openweb", false, [](shell::App& a) { open_browser(a, sign_in_address(web_server_url())); }},
    {"account", "mau.account", false, [](shell::App& a) { open_browser(a, browser_address("/management/account")); }},
    {"translation", "mau.account", false,
     [](shell::App& a) { open_browser(a, browser_address("/management/translation")); }},
    {"version", "mau.version", true, [](shell::App& a) { open_own_window(a, "info"); }},
    {"setting", "mau.set", true, [](shell::App& a) { open_own_window(a, "setting"); }},
    {"quit", "mau.finish", false,
     [](shell::App& a) {
       close_capture_windows(a);
       // Not exit_app: the request goes through the quit choice like any other.
       a.request_exit(0);
     }},
    {"history_back", nullptr, false, [](shell::App& a) { step_history(a, "window.history.back();"); }},
    {"history_forward", nullptr, false, [](shell::App& a) { step_history(a, "window.history.forward();"); }},
}};

}  // namespace

shell::Menu main_menu(const shell::Json& texts, bool signed_in, bool history_enabled) {
  // The history rule binds only a signed-in user: signed in with the rule off gives disabled
  // items, signed out with the rule off gives enabled ones.
  const bool history = history_enabled || !signed_in;
  shell::Menu bar;
  bar.push_back(MenuEntry::item("history_back", std::string(kBackText), history));
  bar.push_back(MenuEntry::item("history_forward", std::string(kForwardText), history));
  bar.push_back(MenuEntry::submenu(required_text(texts, "common", "HOME"), layout(texts, kHomeLayout, signed_in)));
  // Signed out, the bar has four entries instead of five, so items must be found by id rather than
  // by position.
  if (signed_in) {
    bar.push_back(
        MenuEntry::submenu(required_text(texts, "desktop", "DESKTOP_MOVE"), layout(texts, kMoveLayout, signed_in)));
  }
  bar.push_back(MenuEntry::submenu(required_text(texts, "common", "EDIT2"), edit_menu(texts)));
  return bar;
}

shell::Menu tray_menu(const shell::Json& texts, bool signed_in) {
  return layout(texts, kTrayLayout, signed_in);
}

shell::Menu build_main_menu(shell::App&, bool signed_in) {
  return main_menu(load_i18n(), signed_in, process_state().history_nav_enabled.get());
}

shell::Menu build_tray_menu(shell::App&, bool signed_in) {
  return tray_menu(load_i18n(), signed_in);
}

// All the work is posted, and whether main exists is asked inside the task, since the window may
// be gone by the time it runs. The task holds app by reference, so app must outlive it.
void rebuild_main_menu(shell::App& app, bool signed_in) {
  app.platform().post([&app, signed_in] {
    if (!app.platform().has_window("main")) return;
    remove_app_menu(app);
    if (!app.platform().set_menu_bar("main", build_main_menu(app, signed_in))) {
      report(Level::Error, "[rebuild_main_menu] main refused its menu bar");
    }
  });
}

// Applies to main's bar alone; the tray layout has no history items. The id is copied into the
// task because the caller's string may be gone when it runs.
void set_menu_item_enabled(shell::App& app, const std::string& id, bool enabled) {
  app.platform().post([&app, id, enabled] { app.platform().set_menu_item_enabled("main", id, enabled); });
}

void set_tray_menu(shell::App& app, bool signed_in) {
  if (!app.platform().has_tray(kTrayId)) return;
  app.platform().set_tray_menu(kTrayId, build_tray_menu(app, signed_in));
}

void set_tray_visible(shell::App& app, bool visible) {
  app.platform().set_tray_visible(kTrayId, visible);
}

void hide_tray_icon(shell::App& app) {
  set_tray_visible(app, false);
}

void remove_app_menu(shell::App&) {}

void emit_account_menu_select(shell::App& app, const std::string& target, const std::string& type) {
  if (!app.emit_to(target, "onAccountMenuSelect", shell::Json{{"type", type}})) {
    report(Level::Error, "[emit_account_menu_select] emit to " + target + " failed");
  }
}

// For screen_capture main's visibility is noted, mau.capimage goes out, then the capture starts;
// for version the info window is opened first and mau.version follows. login has no code and just
// runs. An unknown id falls through the loop with no effect.
void on_menu_event(shell::App& app, const std::string& id) {
  for (const auto& action : kActions) {
    if (action.id != id) continue;
    if (action.prepare) action.prepare(app);
    if (action.code && !action.log_after) emit_log_click(app, kDesktopClicks, action.code);
    action.run(app);
    if (action.code && action.log_after) emit_log_click(app, kDesktopClicks, action.code);
    return;
  }
}

void on_tray_icon_event(shell::App& app, const shell::TrayEvent& event) {
  if (event.id != kTrayId) return;
  show_webview_window(app, "main", true);
  show_webview_window(app, "original", false);
  show_webview_window(app, "translate", false);
}

void setup_menus(shell::App& app) {
  // An indicator is never without a menu: the signed-out one until the first sign-in report.
  set_tray_menu(app, false);
  // The icon stays hidden until a sign-in report makes set_tray_visible show it.
  hide_tray_icon(app);
  app.on_menu_event([&app](const shell::MenuEvent& event) { on_menu_event(app, event.id); });
  app.on_tray_event([&app](const shell::TrayEvent& event) { on_tray_icon_event(app, event); });
}

void fill_menu_commands(CommandTable& table, shell::App& app) {
  shell::App* const a = &app;
  // The tray icon is hidden first, then only the info and welcome windows are told, by an
  // onUpdating event with a null payload.
  table.fill<"listen_update_event">([a](shell::Invocation& call, const NoArgs&) {
    remove_app_menu(*a);
    hide_tray_icon(*a);
    a->emit_to("info", "onUpdating", nullptr);
    a->emit_to("welcome", "onUpdating", nullptr);
    call.resolve();
  });
}

}  // namespace zarevo
