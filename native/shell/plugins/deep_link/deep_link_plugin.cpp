/*
 * Picks links out of program arguments by their scheme. Those from the start are kept for
 * get_current, while handle_args() sends later ones to the page as one event and stores nothing.
 */
#include <glib.h>

#include "../../core/page_scripts.h"
#include "shell/app.h"
#include "shell/plugins/deep_link.h"

namespace shell::deep_link {

// links_in() reads schemes_, so schemes_ has to be declared before start_: members are initialised
// in declaration order.
Links::Links(std::vector<std::string> schemes, const std::vector<std::string>& start)
    : schemes_(std::move(schemes)), start_(links_in(start)) {}

std::vector<std::string> Links::links_in(const std::vector<std::string>& args) const {
  std::vector<std::string> links;
  for (const auto& arg : args) {
    for (const auto& scheme : schemes_) {
      // With the scheme "app", "APP:x" matches, as the colon sits at index 3 and case is ignored;
      // "apple:x" has 'l' there and fails.
      if (arg.size() > scheme.size() && arg[scheme.size()] == ':' &&
          g_ascii_strncasecmp(arg.c_str(), scheme.c_str(), scheme.size()) == 0) {
        links.push_back(arg);
        break;
      }
    }
  }
  return links;
}

bool Links::handle_args(App& app, const std::vector<std::string>& args) const {
  const auto links = links_in(args);
  // Arguments without a link count as handled, and no event is sent.
  if (links.empty()) return true;
  return app.emit(kNewUrlEvent, Json(links));
}

Plugin plugin(const std::shared_ptr<const Links>& links) {
  Plugin p;
  p.name = "deep-link";
  p.script = page_script_sources().at("deep_link");
  p.commands = {
      {"get_current",
       [links](Invocation& call, const CommandContext&) {
         if (links->start().empty()) return call.resolve(Json(nullptr));
         call.resolve(Json(links->start()));
       }},
  };
  return p;
}

}  // namespace shell::deep_link
