#include "shell/plugins/os.h"

namespace shell::os {

Plugin plugin(std::function<std::optional<std::string>()> locale) {
  Plugin p;
  p.name = "os";
  p.commands = {
      {"family", [](Invocation& call, const CommandContext&) { call.resolve("linux"); }},
      {"locale",
       [locale = std::move(locale)](Invocation& call, const CommandContext&) {
         const auto tag = locale ? locale() : std::nullopt;
         call.resolve(tag ? Json(*tag) : Json(nullptr));
       }},
  };
  return p;
}

}  // namespace shell::os
