#pragma once

// How the application ends and what closing a window means: the exit-request handler and the
// window-event handler.

#include <functional>
#include <memory>
#include <string>

#include "shell/app.h"
#include "shell/json.h"
#include "shell/plugins/autostart.h"
#include "shell/plugins/store.h"

namespace zarevo {

// What the handlers read besides the windows; handed in, so tests can give their own.
struct EventServices {
  std::shared_ptr<shell::store::Stores> stores;                 // the settings store
  std::function<shell::autostart::Status()> autostart_enabled;  // is_autostart_enabled
  std::function<shell::Json()> i18n;                            // load_i18n
  std::string account_host;                                     // host name of the service's account site
};

// An exit request (where the last close came from is process_state().close_source): hides the secondary windows, then,
// while exits are intercepted and main exists, ends, keeps running in the background or asks, by the stored quitType. A
// request of the system (a signal, the end of the session) always ends the application.
void on_run_event(shell::App& app, const EventServices& services, shell::ExitRequest& request);

// A close request: hides most windows, ends the application for welcome, decides by the
// sign-in state for main. Other window events are not handled here (the system theme has
// its own subscriber).
void on_window_event(shell::App& app, const EventServices& services, const shell::WindowEvent& event);

// Installs both handlers on `app`.
void install_event_handlers(shell::App& app, EventServices services);

}  // namespace zarevo
