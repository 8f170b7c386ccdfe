#include "commands/commands.h"

#include <array>
#include <string_view>
#include <utility>

#include "app/locale.h"
#include "app/process_state.h"
#include "app/utils.h"

namespace zarevo {

namespace {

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

shell::CommandHandler command_handler(const CommandTable& table) {
  shell::CommandHandler handler;
  for (const auto name : command_names) handler.names.emplace(name);
  handler.invoke = [&table](shell::Invocation& call) { table.invoke_handler(call); };
  return handler;
}

void fill_core_commands(CommandTable& table) {
  table.fill<"is_logged_in">(
      [](shell::Invocation& call, const NoArgs&) { call.resolve(process_state().logged_in.get()); });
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
}

}  // namespace zarevo
