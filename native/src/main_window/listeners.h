#pragma once

// The site in main reports its sign-in state and its navigations; the native side keeps its
// menus, tray and the mini window in step.

#include <functional>
#include <optional>
#include <string>

#include "commands/records.h"
#include "shell/app.h"
#include "shell/args.h"

namespace zarevo {

// Whether the back and forward items make sense on `url`: not on the site's home and its
// query, image and document pages.
bool history_items_enabled(const std::string& url);
// The rule of the last navigation report is process_state().history_nav_enabled, which the
// next menu bar reads.

// Only the site itself, in one of its own windows, speaks for the sign-in and navigation.
bool from_site_window(const shell::Event& event);

// What a report changes beyond the flags: the menus and the tray, which are someone else's.
struct MenuHooks {
  std::function<void(shell::App&, bool logged_in)> rebuild;
  std::function<void(shell::App&, bool enabled)> history_items;
};

// What the sign-in and navigation reports change in the menus: both menus and the tray
// icon's visibility; the back and forward items.
MenuHooks listener_menu_hooks();

void on_login_changed(shell::App& app, const shell::Event& event, const MenuHooks& hooks);
void on_navigation_changed(shell::App& app, const shell::Event& event, const MenuHooks& hooks);
// Sets the history items for main's new address: what the site's script does for its own
// documents, the page-load hook for documents of other hosts.
void apply_history_rule(shell::App& app, const std::string& url, const MenuHooks& hooks);

}  // namespace zarevo
