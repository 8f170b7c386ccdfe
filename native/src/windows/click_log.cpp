/*
 * Builds the click in an ordered object, so its members serialise in the order they are assigned.
 */
#include "windows/click_log.h"

namespace zarevo {

void emit_log_click(shell::App& app, const std::string& category, const std::string& code) {
  if (!app.platform().has_window("main")) return;
  shell::OrderedJson click;
  click["zqj"] = category;
  click["area"] = code;
  app.emit_to_ordered("main", "onLogClick", click);
}

}  // namespace zarevo
