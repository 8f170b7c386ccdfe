/*
 * Turns the sign-in and navigation reports of the site's window into native state. A report first
 * passes the sender check, then its payload is read, then the flag in process_state() is set, and
 * only then does the menu hook run. The page-load hook enters at apply_history_rule directly,
 * without an event.
 */
#include "main_window/listeners.h"

#include "app/process_state.h"
#include "app/utils.h"
#include "app/window_roles.h"
#include "main_window/main_window.h"
#include "main_window/menu.h"
#include "main_window/site_address.h"
#include "report/report.h"

namespace zarevo {

// Home counts only as the exact base plus a slash, while the others are prefixes: base plus
// /docs/7 gives false, base plus /voice gives true, and so does an address that does not start
// with the base.
bool history_items_enabled(const std::string& url) {
  const std::string base = web_server_url();
  if (url == base + "/") return false;
  for (const char* prefix : {"/?", "/image", "/docs"}) {
    if (url.starts_with(base + prefix)) return false;
  }
  return true;
}

bool from_site_window(const shell::Event& event) {
  const auto& source = event.source;
  if (source.native || source.local) return false;
  if (!has_role(source.window, &WindowRole::site)) return false;
  return is_site_origin(source.url);
}

MenuHooks listener_menu_hooks() {
  return {
      .rebuild =
          [](shell::App& app, bool signed_in) {
            rebuild_main_menu(app, signed_in);
            set_tray_menu(app, signed_in);
            set_tray_visible(app, signed_in);
          },
      .history_items =
          [](shell::App& app, bool enabled) {
            set_menu_item_enabled(app, "history_back", enabled);
            set_menu_item_enabled(app, "history_forward", enabled);
          },
  };
}

// A payload that cannot be read changes neither flag nor menus. Either hook may be left empty, so
// each is tested first, as calling an empty std::function throws.
void on_login_changed(shell::App& app, const shell::Event& event, const MenuHooks& hooks) {
  if (!from_site_window(event)) return;
  bool signed_in = false;
  if (const auto fault = read_login_event(event.payload, signed_in)) {
    report(Level::Error, "onLoginChanged: " + *fault);
    return;
  }
  process_state().logged_in.set(signed_in);
  if (hooks.rebuild) hooks.rebuild(app, signed_in);
  // Built on the event loop, so two quick reports find the first mini and build no second.
  if (signed_in) create_mini_window(app, main_user_agent());
}

void on_navigation_changed(shell::App& app, const shell::Event& event, const MenuHooks& hooks) {
  if (!from_site_window(event)) return;
  std::string url;
  if (const auto fault = read_navigation_event(event.payload, url)) {
    report(Level::Error, "onNavigationChanged: " + *fault);
    return;
  }
  apply_history_rule(app, url, hooks);
}

void apply_history_rule(shell::App& app, const std::string& url, const MenuHooks& hooks) {
  const bool enabled = history_items_enabled(url);
  process_state().history_nav_enabled.set(enabled);
  if (hooks.history_items) hooks.history_items(app, enabled);
}

}  // namespace zarevo
