// The page commands of the "autostart" plugin.

#include "../../core/page_scripts.h"
#include "shell/plugins/autostart.h"

namespace shell::autostart {

namespace {

// An empty optional from enable() or disable() means success; a filled one is the text the page is
// rejected with.
void answer(Invocation& call, const std::optional<std::string>& failure) {
  if (failure) {
    call.reject(*failure);
  } else {
    call.resolve();
  }
}

}  // namespace

Plugin plugin(const std::shared_ptr<const AutoStart>& autostart) {
  Plugin p;
  p.name = "autostart";
  p.script = page_script_sources().at("autostart");
  p.commands = {
      {"enable", [autostart](Invocation& call, const CommandContext&) { answer(call, autostart->enable()); }},
      {"disable", [autostart](Invocation& call, const CommandContext&) { answer(call, autostart->disable()); }},
      {"is_enabled",
       [autostart](Invocation& call, const CommandContext&) {
         // The error is looked at first, since a failed read leaves nothing to say about
         // `enabled`. An absent entry sets no error and so resolves.
         const Status status = autostart->is_enabled();
         if (status.error) return call.reject(*status.error);
         call.resolve(status.enabled);
       }},
  };
  // The result of clear_stale() is dropped, so setup goes on whatever it finds.
  p.setup = [autostart](App&) { autostart->clear_stale(); };
  return p;
}

}  // namespace shell::autostart
