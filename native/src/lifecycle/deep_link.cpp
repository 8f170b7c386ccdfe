/*
 * Steers links from events, and from a second instance's command line, to the main window.
 */
#include "lifecycle/deep_link.h"

#include <algorithm>

#include "app/utils.h"
#include "main_window/main_window.h"
#include "main_window/site_address.h"
#include "report/report.h"
#include "windows/webview_window.h"

namespace zarevo {

void on_deep_link(shell::App& app, const shell::Event& event) {
  const auto& links = event.payload;
  if (!links.is_array() || links.empty()) return;
  for (const auto& link : links) {
    // One entry that is not a string discards the whole list; otherwise only the first link is
    // used.
    if (!link.is_string()) return;
  }
  const std::string link = links.front().get<std::string>();
  const auto target = site_link_target(link);
  if (!target) {
    report(Level::Debug, "[deep_link error] " + link);
    return;
  }
  if (!app.platform().has_window("main")) {
    // Without a main window there is nothing to navigate, so the target is stored.
    keep_link_for_main(*target);
    return;
  }
  // Passes on what follows the server address, which relies on the target starting with it.
  navigate_main(app, target->substr(web_server_url().size()));
}

void report_links_left_out(const std::vector<std::string>& args, const std::vector<std::string>& sent) {
  const shell::deep_link::Links ours({std::string(kLinkScheme)}, {});
  for (const auto& link : ours.links_in(args)) {
    // Links already in `sent` are skipped.
    if (std::ranges::find(sent, link) == sent.end()) report(Level::Error, "[deep_link error] " + link);
  }
}

void on_second_instance(shell::App& app, const shell::deep_link::Links* links, const std::vector<std::string>& args) {
  if (links && !links->handle_args(app, args)) report(Level::Error, "deep-link://new-url could not be sent");
  // A visible welcome window takes precedence over main, even when `links` is null.
  show_webview_window(app, is_webview_window_visible(app, "welcome") ? "welcome" : "main", true);
}

}  // namespace zarevo
