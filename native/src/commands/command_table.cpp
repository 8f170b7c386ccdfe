#include "commands/command_table.h"

#include <algorithm>
#include <utility>

#include "commands/permitted_commands.h"

namespace zarevo {

// The permission file grants exactly these commands, in this order; a command added to,
// dropped from or moved in one of the two lists alone stops the build here.
static_assert(std::ranges::equal(command_names, kPermittedCommands),
              "the command table and native/permissions/commands.json list different commands or orders");

std::string not_available(std::string_view command) {
  return "Command " + std::string(command) + " is not available in this build";
}

template <std::size_t I>
void CommandTable::run(shell::Invocation& call) const {
  const auto& row = std::get<I>(command_rows);
  typename std::tuple_element_t<I, CommandRows>::Args args;
  // Nothing of the command happens unless every argument was read.
  if (auto fault = shell::read_args(call.payload(), row.name, row.args, args)) {
    call.reject(std::move(*fault));
    return;
  }
  const auto& handler = std::get<I>(handlers_);
  if (!handler) {
    call.reject(not_available(row.name));
    return;
  }
  handler(call, args);
}

bool CommandTable::invoke_handler(shell::Invocation& call) const {
  using Run = void (CommandTable::*)(shell::Invocation&) const;
  static constexpr auto runs = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Run, command_count>{&CommandTable::run<I>...};
  }
  (std::make_index_sequence<command_count>{});

  // Calls come one at a time as people click, so a walk over 54 names is plenty.
  const std::size_t index = find_command(call.command());
  if (index == command_count) return false;
  (this->*runs[index])(call);
  return true;
}

std::vector<std::string_view> CommandTable::unfilled() const {
  std::vector<std::string_view> names;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((std::get<I>(handlers_) ? void() : names.push_back(command_names[I])), ...);
  }
  (std::make_index_sequence<command_count>{});
  return names;
}

}  // namespace zarevo
