#include <tuple>

#include "../../core/page_scripts.h"
#include "shell/app.h"
#include "shell/args.h"
#include "shell/plugins/process.h"
#include "shell/program.h"

namespace shell::process {

namespace {

struct ExitArgs {
  std::int32_t code = 0;
};

const auto exit_args = std::tuple{arg("code", &ExitArgs::code, read_i32)};

}  // namespace

Command this_program() {
  return {stable_program_path(), program_arguments()};
}

Plugin plugin(Command restart, RestartHooks hooks) {
  Plugin p;
  p.name = "process";
  p.script = page_script_sources().at("process");
  p.commands = {
      {"exit",
       [](Invocation& call, const CommandContext& context) {
         ExitArgs args;
         if (auto fault = read_args(call.payload(), "exit", exit_args, args)) return call.reject(std::move(*fault));
         call.resolve();
         context.app.request_exit(args.code);
       }},
      {"restart",
       [restart = std::move(restart), hooks = std::move(hooks)](Invocation& call, const CommandContext& context) {
         if (restart.program.empty()) return call.reject("cannot restart: the program's own file is unknown");
         std::vector<std::string> argv{restart.program};
         argv.insert(argv.end(), restart.args.begin(), restart.args.end());
         // Started first, so that a copy that cannot start leaves this one running. The new
         // copy comes up while this one still ends: a single-instance guard must let a copy
         // started here wait for its parent to be gone rather than hand over to it.
         if (hooks.before) hooks.before();
         if (auto error = context.app.platform().spawn(argv)) {
           if (hooks.failed) hooks.failed();
           return call.reject("cannot start " + restart.program + " again: " + *error);
         }
         call.resolve();
         // Not an exit request: a handler that kept this copy would leave two running.
         context.app.exit(0);
       }},
  };
  return p;
}

}  // namespace shell::process
