#include "../../core/page_scripts.h"
#include "shell/plugins/os.h"

namespace shell::os {

namespace {
constexpr const char* kFamily = "linux";
}  // namespace

Plugin plugin(std::function<std::optional<std::string>()> locale) {
  Plugin p;
  p.name = "os";
  // The locale is read once, at start, for the pages' hand-over; the command reads it anew.
  const auto at_start = locale ? locale() : std::nullopt;
  const Json facts = {{"family", kFamily}, {"locale", at_start ? Json(*at_start) : Json(nullptr)}};
  p.script = page_script_sources().at("os") + "(" + facts.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
  p.commands = {
      {"family", [](Invocation& call, const CommandContext&) { call.resolve(kFamily); }},
      {"locale",
       [locale = std::move(locale)](Invocation& call, const CommandContext&) {
         const auto tag = locale ? locale() : std::nullopt;
         call.resolve(tag ? Json(*tag) : Json(nullptr));
       }},
  };
  return p;
}

}  // namespace shell::os
