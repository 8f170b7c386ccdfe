#include "main_window/listeners.h"

#include <array>
#include <mutex>
#include <string_view>

#include "app/utils.h"
#include "commands/commands.h"
#include "main_window/main_window.h"
#include "main_window/site_address.h"
#include "report/report.h"

namespace zarevo {

namespace {

std::mutex history_mutex;
bool history_nav_enabled_flag = true;

constexpr std::array<std::string_view, 3> kSiteWindows = {"main", "mini", "popup"};

}  // namespace

bool history_items_enabled(const std::string& url) {
  const std::string base = web_server_url();
  if (url == base + "/") return false;
  for (const char* prefix : {"/?", "/image", "/docs"}) {
    if (url.starts_with(base + prefix)) return false;
  }
  return true;
}

bool history_nav_enabled() {
  const std::lock_guard lock(history_mutex);
  return history_nav_enabled_flag;
}

void set_history_nav_enabled(bool enabled) {
  const std::lock_guard lock(history_mutex);
  history_nav_enabled_flag = enabled;
}

bool from_site_window(const shell::Event& event) {
  const auto& source = event.source;
  if (source.native || source.local) return false;
  if (std::find(kSiteWindows.begin(), kSiteWindows.end(), source.window) == kSiteWindows.end()) return false;
  return is_site_origin(source.url);
}

void on_login_changed(shell::App& app, const shell::Event& event, const MenuHooks& hooks) {
  if (!from_site_window(event)) return;
  bool signed_in = false;
  if (const auto fault = read_login_event(event.payload, signed_in)) {
    report(Level::Error, "onLoginChanged: " + *fault);
    return;
  }
  set_logged_in(signed_in);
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
  set_history_nav_enabled(enabled);
  if (hooks.history_items) hooks.history_items(app, enabled);
}

}  // namespace zarevo
