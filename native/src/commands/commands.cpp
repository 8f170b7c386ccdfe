#include "commands/commands.h"

#include <array>
#include <mutex>
#include <string_view>
#include <utility>

#include "main_window/click_log.h"
#include "app/locale.h"
#include "save_file/save_file.h"
#include "lifecycle/system_settings.h"
#include "windows/theme.h"
#include "app/utils.h"
#include "windows/webview_window.h"

namespace zarevo {

namespace {

std::mutex logged_in_mutex;
bool logged_in_flag = false;

// The hosted site asks for Chinese by region; the other codes go out as they are.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kPageLanguageCodes = {{
    {"cn", "zh-CN"},
    {"tw", "zh-TW"},
}};

std::string page_language_code(std::string code) {
  for (const auto& [app_code, page_code] : kPageLanguageCodes) {
    if (code == app_code) return std::string(page_code);
  }
  return code;
}

}  // namespace

bool logged_in() {
  const std::lock_guard lock(logged_in_mutex);
  return logged_in_flag;
}

void set_logged_in(bool value) {
  const std::lock_guard lock(logged_in_mutex);
  logged_in_flag = value;
}

shell::CommandHandler command_handler(const CommandTable& table) {
  shell::CommandHandler handler;
  for (const auto name : command_names) handler.names.emplace(name);
  handler.invoke = [&table](shell::Invocation& call) { table.invoke_handler(call); };
  return handler;
}

void fill_core_commands(CommandTable& table, shell::App& app) {
  shell::App* const a = &app;

  table.fill<"show_main">([a](shell::Invocation& call, const NoArgs&) {
    hide_webview_window(*a, "welcome");
    show_webview_window(*a, "main", true);
    call.resolve();
  });
  table.fill<"info_close">([a](shell::Invocation& call, const NoArgs&) {
    close_webview_window(*a, "info");
    call.resolve();
  });
  table.fill<"background">([a](shell::Invocation& call, const NoArgs&) {
    hide_main_windows(*a);
    call.resolve();
  });
  table.fill<"terminate">([a](shell::Invocation& call, const NoArgs&) {
    exit_app(*a);
    call.resolve();
  });
  table.fill<"update_history_open">([a](shell::Invocation& call, const NoArgs&) {
    open_webview_window(*a, "history", true);
    call.resolve();
  });
  table.fill<"is_logged_in">([](shell::Invocation& call, const NoArgs&) { call.resolve(logged_in()); });
  table.fill<"get_update_server">([](shell::Invocation& call, const NoArgs&) { call.resolve(update_server_url()); });
  table.fill<"get_app_i18n_code">([](shell::Invocation& call, const NoArgs&) {
    call.resolve(page_language_code(to_app_i18n_code(system_locale())));
  });

  // The installation and the microphone need no check on this system.
  const auto granted = [](shell::Invocation& call, const NoArgs&) { call.resolve(true); };
  table.fill<"check_valid_installed">(granted);
  table.fill<"check_microphone_permission">(granted);
  // Nor is there a permission page to send the user to.
  const auto nothing_to_open = [](shell::Invocation& call, const NoArgs&) { call.resolve(); };
  table.fill<"security_screen_recording_open">(nothing_to_open);
  table.fill<"security_microphone_open">(nothing_to_open);
  table.fill<"security_accessibility_open">([a](shell::Invocation& call, const NoArgs&) {
    open_system_settings_page(*a, SystemSettingsPage::Accessibility);
    call.resolve();
  });

  table.fill<"update_theme">([a](shell::Invocation& call, const UpdateTheme& args) {
    update_theme(*a, args.theme);
    call.resolve();
  });
  table.fill<"send_log_click">([a](shell::Invocation& call, const SendLogClick& args) {
    emit_log_click(*a, kDesktopClicks, args.area);
    call.resolve();
  });

  table.fill<"open_system_settings">([a](shell::Invocation& call, const OpenSystemSettings& args) {
    open_system_settings_page(*a, args.page);
    call.resolve();
  });

  fill_save_file(table, app);
}

}  // namespace zarevo
