#pragma once

// Links of the application's scheme that reach the running program, and second starts.

#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/plugins/deep_link.h"

namespace zarevo {

// Listener of "deep-link://new-url": main is sent to the site path of the first link; a
// link that names no site page is reported and dropped. Before main exists the link is
// kept for main's first address.
void on_deep_link(shell::App& app, const shell::Event& event);

// A second start handed over its arguments (program path first): its links go through the
// deep-link plugin, and welcome, while visible, or else main comes forward.
void on_second_instance(shell::App& app, const shell::deep_link::Links* links, const std::vector<std::string>& args);

// A later start could hand over only `sent` of its arguments `args` (a link too long to
// travel): each link of ours left out is reported as a deep-link error, not lost unheard.
void report_links_left_out(const std::vector<std::string>& args, const std::vector<std::string>& sent);

}  // namespace zarevo
