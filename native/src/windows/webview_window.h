#pragma once

// Every window is reached by its label through these helpers; nothing keeps a reference to
// a window. A label that names no window makes a helper do nothing. A window operation the
// platform refuses is reported and the helper goes on.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace zarevo {

// Theme of the first window that can tell; none without windows.
std::optional<shell::Theme> get_current_theme(shell::App& app);

// Runs the theme script in every window but the real-time translator's three; "system"
// becomes the current theme. Without a current theme nothing is touched.
void apply_theme_to_all_windows(shell::App& app, std::string_view theme);

// Gives every window the native theme (none: follow the system); a refusing window is
// skipped without a report.
void set_theme_of_all_windows(shell::App& app, std::optional<shell::Theme> theme);

// Hiding "main" also takes its taskbar button away; showing it brings the button back.
void hide_webview_window(shell::App& app, const std::string& label);
void show_webview_window(shell::App& app, const std::string& label, bool focus);

// Focuses a visible window and leaves it where it is; otherwise centres it over "main" when
// asked, then shows and focuses it (without unminimising).
void open_webview_window(shell::App& app, const std::string& label, bool center);
void center_webview_window(shell::App& app, const std::string& label);

// A close request, which the window-event handler may turn into hiding.
void close_webview_window(shell::App& app, const std::string& label);
// Destroys "popup" without a close request.
void close_popup_window(shell::App& app);

bool is_webview_window_visible(shell::App& app, const std::string& label);

// Leaves the listed windows and "main" and "welcome", destroys "popup", "original" and
// "translate", hides the rest.
void hide_all_windows_except(shell::App& app, std::span<const std::string> keep);
bool hide_all_windows(shell::App& app);

// "exit", "main" and the two website views go; the application keeps running.
void hide_main_windows(shell::App& app);

// Sends main to a path of the hosted site (event onNavigateUrl) and brings it forward.
void navigate_main(shell::App& app, const std::string& path);

// Lets the next exit request through (process_state().intercept_exit) and asks the
// application to end with code 0.
void exit_app(shell::App& app);

// Destroys every screen-capture overlay ("capture-<n>", one per monitor); a refused destroy
// is fatal.
void close_capture_windows(shell::App& app);

// The menus' and the tray's way into a screen capture, a feature above this layer: the capture
// puts its start here while it lives, and takes it away by the same owner. Event loop only.
void set_screen_capture_start(const void* owner, std::function<void()> start);
void clear_screen_capture_start(const void* owner);
// Starts a screen capture; nothing while no capture has put its start here.
void start_screen_capture(shell::App& app);

}  // namespace zarevo
