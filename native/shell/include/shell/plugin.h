#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/acl.h"
#include "shell/invoke.h"

namespace shell {

class App;

struct CommandContext {
  App& app;
  // Scopes of every grant that let the call through (empty for unscoped grants).
  std::vector<const CommandScope*> scopes;
};

using PluginCommandFn = std::function<void(Invocation&, const CommandContext&)>;

struct PluginCommand {
  std::string name;
  PluginCommandFn run;
};

// A plugin serves commands keyed "plugin:<name>|<command>" and may add a page script that
// runs in every web view after the core page API.
struct Plugin {
  std::string name;
  std::string script;
  std::vector<PluginCommand> commands;
  std::function<void(App&)> setup;  // called once the event loop runs, before the setup hook
};

}  // namespace shell
