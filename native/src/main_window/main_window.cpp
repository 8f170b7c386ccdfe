/*
 * Builds the main, mini and popup windows and tells the other windows whether the user is signed
 * in. main_create stores the caller's user agent and builds main; from then on each committed load
 * of main broadcasts onLoggedIn, and a repeated main_create answers welcome alone. The user agent,
 * the started flag and the links are shared under one mutex, which is held only to copy or swap a
 * value. Links must be stored before main is built, since its first address is chosen then.
 */
#include "main_window/main_window.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "app/app_config.h"
#include "app/utils.h"
#include "main_window/browser.h"
#include "main_window/listeners.h"
#include "main_window/menu.h"
#include "main_window/site_address.h"
#include "report/report.h"
#include "shell/page_script.h"
#include "windows/webview_window.h"

namespace zarevo {

namespace {

constexpr std::string_view kDesktopToken = "WexaDesktop,DireriVizaApp/WIN,";
constexpr double kPopupWidth = 800, kPopupHeight = 600;

// Guards the four values below. It is not recursive, so nothing may call a function that locks it
// while holding it: create_main_window closes its block before it asks main_start_address, which
// locks again.
std::mutex state_mutex;
std::string main_user_agent_value;
bool main_page_started_flag = false;
std::vector<std::string> startup_links_value;
std::optional<std::string> kept_link_value;

// A JavaScript string literal (JSON's escaping is JavaScript's).
std::string js_string(std::string_view text) {
  return shell::Json(std::string(text)).dump();
}

// Our own script for main checks the exact origin (the web view's patterns compare no port).
std::string on_site_only(std::string_view body) {
  const std::string base = web_server_url();
  // Cuts the bare host out of the base. Without a port or path host_end is npos, and the count is
  // then so large that substr simply runs to the end.
  const auto host_start = base.find("://") + 3;
  const auto host_end = base.find_first_of(":/", host_start);
  const std::string host = base.substr(host_start, host_end - host_start);
  // Accepts the base's exact origin, port included, or an https subdomain of its host. The dot put
  // before the host keeps out a name that merely ends in the same letters.
  std::string check = "l.origin === " + js_string(base) + " || (l.protocol === 'https:' && l.hostname.endsWith(" +
                      js_string("." + host) + "))";
  return "(function () {\n  var l = window.location;\n  if (!(" + check + ")) return;\n" + std::string(body) +
         "\n})();\n";
}

void emit_login(shell::App& app, std::optional<std::string> only_to, const std::string& url) {
  const shell::Json event = {{"isLogin", is_site_page(url)}};
  const bool sent = only_to ? app.emit_to(*only_to, "onLoggedIn", event) : app.emit("onLoggedIn", event);
  if (!sent) report(Level::Error, "onLoggedIn could not be sent");
}

// Sizes a page asks for, kept to something a screen can show.
double clamp_size(double asked, double fallback, std::optional<double> screen) {
  // Nonsense is replaced before the screen limit, so the fallback is limited too: on a screen 700
  // wide, NaN, 0 or -5 becomes 800 and then 700. With no known screen size a large request passes
  // unchanged.
  if (!std::isfinite(asked) || asked <= 0) asked = fallback;
  if (screen && *screen > 0) asked = std::min(asked, *screen);
  return asked;
}

}  // namespace

std::string desktop_user_agent(std::string_view ua) {
  return std::string(ua) + " " + std::string(kDesktopToken) + "v" + kVersion;
}

void set_startup_links(std::vector<std::string> links) {
  const std::lock_guard lock(state_mutex);
  startup_links_value = std::move(links);
}

// A later link replaces an earlier one that main has not yet taken.
void keep_link_for_main(std::string target) {
  const std::lock_guard lock(state_mutex);
  kept_link_value = std::move(target);
}

std::string main_start_address(const std::vector<std::string>& links) {
  std::optional<std::string> kept;
  {
    const std::lock_guard lock(state_mutex);
    // Taking the link empties the slot, so a main built again later does not open on it a second
    // time.
    kept = std::exchange(kept_link_value, std::nullopt);
  }
  std::string target = web_server_url();
  if (kept) {
    target = *kept;
  } else if (!links.empty()) {
    if (const auto site = site_link_target(links.front())) {
      target = *site;
    } else {
      report(Level::Debug, "[deep_link error] " + links.front());
    }
  }
  return sign_in_address(target);
}

std::string main_user_agent() {
  const std::lock_guard lock(state_mutex);
  return main_user_agent_value;
}

bool main_page_started() {
  const std::lock_guard lock(state_mutex);
  return main_page_started_flag;
}

// The first report goes out as soon as the script runs; the rest waits for onload, since the
// observer needs a body. pushState and replaceState report only when given a url, resolved against
// the document's base, because without one the address stays the same. The observer compares paths
// when the page's content changes, so hideBack runs again after a move to /login that loads no new
// document.
std::string main_script() {
  return on_site_only(R"(  var report = function (url) {
    window.__SHELL__.event.emit('onNavigationChanged', { url: String(url) });
  };
  // A new document (a reload, a redirect back, the site's own location.assign) is a
  // navigation the history events below never see.
  report(location.href);
  window.onload = function () {
    if (window.navigation) {
      window.navigation.addEventListener('navigate', function (event) {
        report(event.destination.url);
      });
    } else {
      // Without the Navigation API: the site moves by history entries.
      ['pushState', 'replaceState'].forEach(function (name) {
        var original = history[name];
        history[name] = function (state, title, url) {
          var result = original.apply(this, arguments);
          if (url !== undefined && url !== null) report(new URL(url, document.baseURI).href);
          return result;
        };
      });
      window.addEventListener('popstate', function () { report(location.href); });
    }
    var path = document.location.pathname;
    var hideBack = function () {
      var back = document.querySelector('[data-area="Back"]');
      if (back && path === '/login' && window.history.length < 3) back.style.visibility = 'hidden';
    };
    hideBack();
    if (document.body) {
      new MutationObserver(function () {
        if (document.location.pathname !== path) {
          path = document.location.pathname;
          hideBack();
        }
      }).observe(document.body, { childList: true, subtree: true });
    }
  };)");
}

void main_create(shell::App& app, const std::string& ua) {
  {
    const std::lock_guard lock(state_mutex);
    main_user_agent_value = ua;
  }
  auto& platform = app.platform();
  if (!platform.has_window("main")) {
    create_main_window(app, ua);
    return;
  }
  // Main exists but may not have committed a page yet; then nothing is sent here, as the first
  // commit will broadcast the state anyway.
  if (main_page_started()) emit_login(app, "welcome", platform.url("main"));
}

void create_main_window(shell::App& app, const std::string& ua) {
  std::vector<std::string> links;
  {
    const std::lock_guard lock(state_mutex);
    // Copied, not taken: the start links stay for a later build of main, unlike the kept link.
    links = startup_links_value;
  }
  shell::WindowConfig w;
  w.label = "main";
  w.url = main_start_address(links);
  w.title = kProductName;
  w.width = 1200;
  w.height = 800;
  w.min_width = 400;
  w.min_height = 630;
  w.visible = false;
  w.center = true;
  w.user_agent = desktop_user_agent(ua);
  // Where the web view runs it, and the exact origin checked again by its own text.
  if (auto only_on = site_script_patterns(); !only_on.empty()) {
    w.init_scripts = {{main_script(), std::move(only_on)}};
  } else {
    report(Level::Error, "main_create: the web base names no host; main runs no script of ours");
  }
  // The site's voice translation; each request is still decided by permissions/.
  w.media_stream = true;
  if (!app.create_window(w)) fatal("main_create: the main window could not be built");
  if (!app.platform().set_menu_bar("main", build_main_menu(app, false))) {
    report(Level::Error, "main_create: main refused its menu bar");
  }

  auto theme = get_current_theme(app);
  if (!theme) {
    report(Level::Error, "get_current_theme error");
    theme = shell::Theme::Light;
  }
  app.platform().set_theme("main", theme);
}

void create_mini_window(shell::App& app, const std::string& ua) {
  // Each report of being signed in calls this, so an existing mini is left as it is, user agent
  // included.
  if (app.platform().has_window("mini")) return;
  shell::WindowConfig w;
  w.label = "mini";
  w.url = web_server_url() + "/mini?sl=auto&tl=auto&text=";
  w.title = kProductName;
  w.min_width = 400;
  w.min_height = 645;
  // Equal minimum and maximum width fix mini at 400 wide, so resizing only moves its height
  // between 645 and 890.
  w.max_width = 400;
  w.max_height = 890;
  w.width = 400;
  w.height = 645;
  w.resizable = true;
  w.minimizable = false;
  w.maximizable = false;
  w.visible = false;
  w.center = true;
  w.skip_taskbar = true;
  w.always_on_top = true;
  w.user_agent = desktop_user_agent(ua);
  if (!app.create_window(w)) fatal("the mini window could not be built");
}

// Works as a toggle: with a popup open the call only closes it, and the new address is not even
// looked at. A second call is needed to open that address.
void open_popup_window(shell::App& app, const WindowOpen& args) {
  if (app.platform().has_window("popup")) {
    close_popup_window(app);
    return;
  }
  std::string address;
  if (args.url.empty()) {
    address = app.local_url("/blank.html");
  } else if (const auto site = site_address(args.url)) {
    address = *site;
  } else {
    report(Level::Error, "window_open: refused an address off the site: " + args.url);
    return;
  }
  const auto screen = app.platform().screen_size();
  shell::WindowConfig w;
  w.label = "popup";
  w.url = address;
  w.title = args.title;
  w.width = clamp_size(args.width, kPopupWidth, screen ? std::optional(screen->width) : std::nullopt);
  w.height = clamp_size(args.height, kPopupHeight, screen ? std::optional(screen->height) : std::nullopt);
  w.minimizable = false;
  w.maximizable = false;
  w.skip_taskbar = true;
  // The site's text, run where the web view finds the site's documents or our blank page:
  // nothing in the text can take it to another page.
  auto only_on = site_script_patterns();
  const auto blank = shell::page_script_pattern(app.local_url("/blank.html"));
  if (!only_on.empty() && blank) {
    only_on.push_back(*blank);
    // The script is wrapped as the page's onload handler, so it runs once the document has loaded,
    // not when it is injected.
    w.init_scripts = {
        {"window.onload = function() {\n          " + args.script + "\n        }\n      ", std::move(only_on)}};
  } else {
    report(Level::Error, "window_open: no page of the popup can be matched; its script is left out");
  }
  if (!app.create_window(w)) report(Level::Error, "window_open: the popup could not be built");
}

void open_license_popup(shell::App& app, std::string_view os) {
  if (app.platform().has_window("popup")) {
    close_popup_window(app);
    return;
  }
  shell::WindowConfig w;
  w.label = "popup";
  // Only the exact text mac picks the mac page; every other value, the empty one included, gets
  // the win page.
  w.url = std::string(os == "mac" ? "/mac_" : "/win_") + kVersion + ".html";
  w.width = kPopupWidth;
  w.height = kPopupHeight;
  w.minimizable = false;
  w.maximizable = false;
  w.skip_taskbar = true;
  if (!app.create_window(w)) report(Level::Error, "license_open: the popup could not be built");
}

// A start only hides windows, while a commit sets the history rule for a page off the site, then
// the started flag, then sends the broadcast.
void on_main_page_load(shell::App& app, const shell::PageLoadEvent& load) {
  if (load.label != "main") return;
  // The site's documents report themselves; no script of ours runs on another host's.
  if (load.phase == shell::LoadPhase::Committed && !is_site_origin(load.url)) {
    apply_history_rule(app, load.url, listener_menu_hooks());
  }
  // Every navigation of main, and each hop of its redirects, clears the desktop of the
  // secondary windows.
  if (load.phase == shell::LoadPhase::Started) hide_all_windows(app);
  // Sign-in is judged where the load ends: a start, and each redirect, may still be led on
  // (a signed-out user's sign-in page answers with a redirect to the account host), while
  // the committed document's address is final.
  if (load.phase != shell::LoadPhase::Committed) return;
  {
    const std::lock_guard lock(state_mutex);
    main_page_started_flag = true;
  }
  emit_login(app, std::nullopt, load.url);
}

void fill_main_window_commands(CommandTable& table, shell::App& app) {
  // The handlers outlive this call and keep only this pointer, so app must live as long as the
  // table and the page-load hook.
  shell::App* const a = &app;
  table.fill<"main_create">([a](shell::Invocation& call, const MainCreate& args) {
    main_create(*a, args.ua);
    call.resolve();
  });
  table.fill<"window_open">([a](shell::Invocation& call, const WindowOpen& args) {
    open_popup_window(*a, args);
    call.resolve();
  });
  table.fill<"license_open">([a](shell::Invocation& call, const LicenseOpen& args) {
    open_license_popup(*a, args.os);
    call.resolve();
  });
  app.on_page_load([a](const shell::PageLoadEvent& load) { on_main_page_load(*a, load); });
}

void fill_main_window(CommandTable& table, shell::App& app) {
  fill_main_window_commands(table, app);
  fill_browser_commands(table, app);
  fill_menu_commands(table, app);
}

}  // namespace zarevo
