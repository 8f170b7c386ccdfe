#pragma once

// The application's own process, for pages:
//   plugin:process|exit {code} → asks the application to end with `code`; the exit handlers
//                                run as for any exit request and may keep it running
//   plugin:process|restart     → starts the program again with the same arguments, then ends
//                                this copy; fails, and this copy runs on, when it cannot start

#include <functional>
#include <string>
#include <vector>

#include "shell/plugin.h"

namespace shell::process {

struct Command {
  std::string program;  // absolute path; empty when unknown
  std::vector<std::string> args;
};

// This process's program (at its stable path, see stable_program_path) and arguments.
Command this_program();

// Run on the event loop around a restart: `before` right before the new copy is started (to
// let go of what it would wait for, such as a single-instance lock), `failed` when it could
// not be started and this copy runs on.
struct RestartHooks {
  std::function<void()> before;
  std::function<void()> failed;
};

Plugin plugin(Command restart = this_program(), RestartHooks hooks = {});

}  // namespace shell::process
