#include "lifecycle/events.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "app/process_state.h"
#include "app/store.h"
#include "app/window_roles.h"
#include "report/report.h"
#include "shell/origin.h"
#include "windows/click_log.h"
#include "windows/webview_window.h"

namespace zarevo {

namespace {

// Besides main and welcome, which are never hidden, the windows that the hiding on exit
// leaves alone.
const std::vector<std::string>& exit_hide_exclusions() {
  static const std::vector<std::string> labels = labels_with(&WindowRole::kept_on_exit);
  return labels;
}

// Only the boolean true counts: a text "true", another value or no store means not yet shown.
bool autostart_alert_skipped(shell::store::Stores& stores) noexcept {
  try {
    const auto opened = stores.open(kStoreName);
    if (!opened) return false;
    const auto value = opened.store->get("skipAutostartAlert");
    return value && value->is_boolean() && value->get<bool>();
  } catch (const std::exception&) {
    return false;
  }
}

// A failed check counts as on: the alert would otherwise offer what may already be set.
bool autostart_on(const EventServices& services) {
  if (!services.autostart_enabled) return true;
  const auto status = services.autostart_enabled();
  return status.error || status.enabled;
}

void on_terminate(shell::App& app, const EventServices& services, shell::ExitRequest& request) {
  if (autostart_on(services) || autostart_alert_skipped(*services.stores)) return;
  request.prevent();
  emit_log_click(app, kDesktopClicks, "pop.autolaunch");
  set_skip_autostart_alert(*services.stores);
  open_webview_window(app, "auto-start-alert", true);
}

void on_background(shell::App& app, shell::ExitRequest& request) {
  request.prevent();
  if (process_state().close_source.get() != "window") {
    open_webview_window(app, "exit", true);
    return;
  }
  for (const auto& label : labels_with(&WindowRole::with_main)) hide_webview_window(app, label);
}

void ask_with_exit_dialog(shell::App& app, shell::ExitRequest& request) {
  request.prevent();
  hide_webview_window(app, "welcome");
  open_webview_window(app, "exit", true);
}

bool on_account_site(const std::string& url, const std::string& account_host) {
  if (account_host.empty()) return false;
  const auto address = shell::address_of(url);
  // An address without a host is no page of the account site: the quit choice decides.
  return address && address->origin.host.find(account_host) != std::string::npos;
}

void close_main(shell::App& app, const EventServices& services, shell::CloseRequest& close) {
  process_state().close_source.set("window");
  auto& platform = app.platform();
  if (!process_state().logged_in.get() || on_account_site(platform.url("main"), services.account_host)) {
    exit_app(app);
    return;
  }
  close.prevent();
  if (platform.is_fullscreen("main").value_or(false) && !platform.set_fullscreen("main", false)) {
    report(Level::Error, "on_window_event: main refused to leave full screen");
  }
  hide_all_windows_except(app, exit_hide_exclusions());
  // Still intercepted: the quit choice now decides, with close_source "window".
  app.request_exit(0);
}

// Which of the two language lists was open, told by the window's title.
void log_website_language_close(shell::App& app, const EventServices& services) {
  const auto title = app.platform().title("website-language");
  std::optional<std::string> source_title;
  if (services.i18n) {
    const shell::Json texts = services.i18n();
    const auto desktop = texts.find("desktop");
    if (desktop != texts.end() && desktop->is_object()) {
      const auto text = desktop->find("DESKTOP_SELECT_SORLANG");
      if (text != desktop->end() && text->is_string()) source_title = text->get<std::string>();
    }
  }
  // Without both texts a code would be a guess; the site's statistics are better without it.
  if (!title || !source_title) {
    report(Level::Error, "[on_window_event] website-language close: no title or no DESKTOP_SELECT_SORLANG text");
    return;
  }
  emit_log_click(app, kWebClicks, *title == *source_title ? "lag.sordropdown" : "lag.tgtdropdown");
}

}  // namespace

void on_run_event(shell::App& app, const EventServices& services, shell::ExitRequest& request) {
  hide_all_windows_except(app, exit_hide_exclusions());
  if (request.origin == shell::ExitOrigin::System) {
    // A signal or the end of the session: nobody may be there to answer, and a logout held
    // by a dialog would never finish. It ends the way the exit button does.
    if (process_state().intercept_exit.get()) exit_app(app);
    return;
  }
  if (!process_state().intercept_exit.get() || !app.platform().has_window("main")) return;

  // Exact bytes: "Terminate" or " background" ask like any other text.
  const std::string quit_type = read_store_string(*services.stores, "quitType");
  if (quit_type == "terminate") {
    on_terminate(app, services, request);
  } else if (quit_type == "background") {
    on_background(app, request);
  } else {
    ask_with_exit_dialog(app, request);
  }
  process_state().close_source.set("menu");
}

void on_window_event(shell::App& app, const EventServices& services, const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested || !event.close) return;
  const std::string& label = event.label;
  if (label == "welcome") {
    exit_app(app);
    return;
  }
  if (label == "main") {
    close_main(app, services, *event.close);
    return;
  }
  if (label == "popup") return;  // the one window that really closes

  if (label == "website-language") log_website_language_close(app, services);
  // Declared windows keep their page and state: closing only hides them.
  event.close->prevent();
  hide_webview_window(app, label);
  if (label == "website-language" || label == "account") show_webview_window(app, "main", true);
}

void install_event_handlers(shell::App& app, EventServices services) {
  auto shared = std::make_shared<const EventServices>(std::move(services));
  app.on_window_event([&app, shared](const shell::WindowEvent& event) { on_window_event(app, *shared, event); });
  app.on_exit_request([&app, shared](shell::ExitRequest& request) { on_run_event(app, *shared, request); });
}

}  // namespace zarevo
