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

// This process's program and arguments.
Command this_program();

Plugin plugin(Command restart = this_program());
// As above; `before_restart` runs just before the new copy is started (a single-instance
// guard lets go of its lock there, so that the new copy does not hand over to this one).
Plugin plugin(Command restart, std::function<void()> before_restart);

}  // namespace shell::process
