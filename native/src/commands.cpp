/*
 * Connects a command table to the shell and fills in four core commands: the sign-in flag, read
 * under its mutex, the update server's address and two checks that simply answer true.
 */
#include "commands.h"

#include <mutex>

#include "build_settings.h"

namespace zarevo {

namespace {
std::mutex logged_in_mutex;
bool logged_in = false;
}  // namespace

shell::CommandHandler command_handler(const CommandTable& table) {
  shell::CommandHandler handler;
  // The names come from command_names, not from what the table has been filled with.
  for (const auto name : command_names) handler.names.emplace(name);
  // The table is captured by reference, so it must outlive the handler.
  handler.invoke = [&table](shell::Invocation& call) { table.invoke_handler(call); };
  return handler;
}

void fill_core_commands(CommandTable& table) {
  table.fill<"is_logged_in">([](shell::Invocation& call, const NoArgs&) {
    const std::lock_guard lock(logged_in_mutex);
    call.resolve(logged_in);
  });
  table.fill<"get_update_server">(
      [](shell::Invocation& call, const NoArgs&) { call.resolve(std::string(build::kUpdateOrigin)); });
  const auto installed = [](shell::Invocation& call, const NoArgs&) { call.resolve(true); };
  table.fill<"check_valid_installed">(installed);
  table.fill<"check_microphone_permission">(installed);
}

}  // namespace zarevo
