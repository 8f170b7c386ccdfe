/*
 * Carries out the window operations by label: a helper usually asks the platform whether the
 * window exists, acts, and passes the result to expect(), which reports a refusal without stopping
 * the sequence. Opening builds on the visibility test and on centring over main, and the hiding
 * helpers choose their windows by role. Theme changes come in two parts, the native theme and a
 * script for the pages. The one state kept here is the slot holding the start of a screen capture.
 */
#include "windows/webview_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/process_state.h"
#include "app/utils.h"
#include "app/window_roles.h"
#include "report/report.h"

namespace zarevo {

namespace {

using shell::Platform;

// The owner is only compared as an address and never dereferenced, so it serves as an identity and
// nothing more.
struct CaptureStart {
  const void* owner = nullptr;
  std::function<void()> start;
};

// One slot for the whole process, built on first use; it takes no lock.
CaptureStart& capture_start() {
  static CaptureStart start;
  return start;
}

// A refused operation on a window that exists is reported; the caller goes on.
void expect(bool done, std::string_view helper, std::string_view operation, const std::string& label) {
  if (done) return;
  report(Level::Error, std::string(helper) + ": " + std::string(operation) + " of " + label + " failed");
}

// Logical top-left that puts `label` in the middle of main; the error text when the platform
// cannot tell a measure.
std::optional<std::string> place_over_main(Platform& platform, const std::string& label) {
  // Positions and sizes arrive in physical pixels and are divided by the scale. With scale 2, main
  // at (200, 100) sized 1600x1200 and a window of 800x600, x = 100 + 400 - 200 = 300 and y = 50 +
  // 300 - 150 = 200.
  const auto scale = platform.scale_factor("main");
  if (!scale) return "cannot read the scale factor of main";
  const double s = *scale;
  // The scale is a divisor, so zero must stop here; NaN would pass the `<= 0` test and needs the
  // finite check.
  if (!std::isfinite(s) || s <= 0) return "scale factor of main is " + std::to_string(s);
  const auto main_position = platform.outer_position("main");
  if (!main_position) return "cannot read the outer position of main";
  const auto main_size = platform.outer_size("main");
  if (!main_size) return "cannot read the outer size of main";
  const auto size = platform.outer_size(label);
  if (!size) return "cannot read the outer size of " + label;
  // Main's scale factor converts the window's size too, as the window is going onto main.
  const double x = main_position->x / s + (main_size->width / s) * 0.5 - (size->width / s) * 0.5;
  const double y = main_position->y / s + (main_size->height / s) * 0.5 - (size->height / s) * 0.5;
  if (!platform.set_position(label, {x, y})) return "cannot move " + label;
  return std::nullopt;
}

}  // namespace

std::optional<shell::Theme> get_current_theme(shell::App& app) {
  auto& platform = app.platform();
  // A window that cannot tell its theme is passed over, so one failing window does not hide the
  // answer of the next.
  for (const auto& label : platform.window_labels()) {
    if (const auto theme = platform.theme(label)) return theme;
  }
  return std::nullopt;
}

void apply_theme_to_all_windows(shell::App& app, std::string_view theme) {
  const auto current = get_current_theme(app);
  if (!current) {
    report(Level::Error, "get_current_theme error");
    return;
  }
  // Pages are given a concrete colour: with a dark current theme, "system" becomes "dark" before
  // the script is built.
  if (theme == "system") theme = *current == shell::Theme::Dark ? "dark" : "light";
  const std::string script = color_theme_script(theme);
  auto& platform = app.platform();
  for (const auto& label : platform.window_labels()) {
    // A label without a role is themed too; only a role that opts out is skipped.
    if (window_role(label) && !window_role(label)->rethemed) continue;
    expect(platform.evaluate_script(label, script), "apply_theme_to_all_windows", "theme script", label);
  }
}

void set_theme_of_all_windows(shell::App& app, std::optional<shell::Theme> theme) {
  auto& platform = app.platform();
  for (const auto& label : platform.window_labels()) platform.set_theme(label, theme);
}

void hide_webview_window(shell::App& app, const std::string& label) {
  auto& platform = app.platform();
  if (!platform.has_window(label)) return;
  expect(platform.hide(label), "hide_webview_window", "hide", label);
  if (label == "main") expect(platform.set_skip_taskbar(label, true), "hide_webview_window", "skip-taskbar", label);
}

void show_webview_window(shell::App& app, const std::string& label, bool focus) {
  auto& platform = app.platform();
  if (!platform.has_window(label)) return;
  expect(platform.show(label), "show_webview_window", "show", label);
  if (focus) {
    expect(platform.unminimize(label), "show_webview_window", "unminimise", label);
    expect(platform.focus(label), "show_webview_window", "focus", label);
  }
  if (label == "main") expect(platform.set_skip_taskbar(label, false), "show_webview_window", "taskbar", label);
}

void center_webview_window(shell::App& app, const std::string& label) {
  auto& platform = app.platform();
  std::optional<std::string> error;
  if (!platform.has_window("main")) {
    // Without main there is nothing to measure against, so the platform centres the window by
    // itself.
    if (!platform.center(label)) error = "cannot centre " + label + " on its monitor";
  } else {
    error = place_over_main(platform, label);
  }
  if (error) report(Level::Error, "center_webview_window error: " + *error);
}

void open_webview_window(shell::App& app, const std::string& label, bool center) {
  auto& platform = app.platform();
  if (!platform.has_window(label)) return;
  if (is_webview_window_visible(app, label)) {
    expect(platform.focus(label), "open_webview_window", "focus", label);
    return;
  }
  // A failed placement is only reported, so the window still opens, wherever it was.
  if (center) center_webview_window(app, label);
  expect(platform.show(label), "open_webview_window", "show", label);
  expect(platform.focus(label), "open_webview_window", "focus", label);
  // Windows here carry no menu bar: the platform attaches none to web-view windows.
}

void close_webview_window(shell::App& app, const std::string& label) {
  auto& platform = app.platform();
  if (!platform.has_window(label)) return;
  expect(platform.request_close(label), "close_webview_window", "close request", label);
}

void close_popup_window(shell::App& app) {
  auto& platform = app.platform();
  if (!platform.has_window("popup")) return;
  expect(platform.destroy_window("popup"), "close_popup_window", "destroy", "popup");
}

bool is_webview_window_visible(shell::App& app, const std::string& label) {
  // An unknown visibility counts as not visible, which makes open_webview_window go on to show the
  // window.
  return app.platform().is_visible(label).value_or(false);
}

void hide_all_windows_except(shell::App& app, std::span<const std::string> keep) {
  auto& platform = app.platform();
  for (const auto& label : platform.window_labels()) {
    if (std::find(keep.begin(), keep.end(), label) != keep.end()) continue;
    // This test precedes the destroying one, so a role with both marks would be left alone.
    if (has_role(label, &WindowRole::never_hidden)) continue;
    if (has_role(label, &WindowRole::destroyed_on_hide)) {
      expect(platform.destroy_window(label), "hide_all_windows_except", "destroy", label);
    } else {
      expect(platform.hide(label), "hide_all_windows_except", "hide", label);
    }
  }
}

bool hide_all_windows(shell::App& app) {
  hide_all_windows_except(app, {});
  return true;
}

void hide_main_windows(shell::App& app) {
  // The exit dialog goes first, then main with its website views.
  hide_webview_window(app, "exit");
  for (const auto& label : labels_with(&WindowRole::with_main)) hide_webview_window(app, label);
  auto& platform = app.platform();
  if (!platform.has_window("main")) {
    report(Level::Error, "hide_main_windows: main window not found");
    return;
  }
  expect(platform.set_skip_taskbar("main", true), "hide_main_windows", "skip-taskbar", "main");
}

void navigate_main(shell::App& app, const std::string& path) {
  if (!app.platform().has_window("main")) return;
  // Sent before the window is shown; a failed send is reported, and main still comes forward.
  if (!app.emit_to("main", "onNavigateUrl", path)) report(Level::Error, "navigate_main: emit of onNavigateUrl failed");
  show_webview_window(app, "main", true);
}

void exit_app(shell::App& app) {
  // Cleared before the request, which would otherwise meet the interception still switched on.
  process_state().intercept_exit.set(false);
  app.request_exit(0);
}

void close_capture_windows(shell::App& app) {
  auto& platform = app.platform();
  for (const auto& label : platform.window_labels()) {
    if (!label.starts_with(kCaptureLabelPrefix)) continue;
    // A capture overlay left on screen would cover the monitor with nothing behind it.
    if (!platform.destroy_window(label)) fatal("close_capture_windows: destroy of " + label + " failed");
  }
}

void set_screen_capture_start(const void* owner, std::function<void()> start) {
  // Replaces whatever is there, so the latest owner wins.
  capture_start() = {owner, std::move(start)};
}

void clear_screen_capture_start(const void* owner) {
  // If A sets its start, B replaces it and A then clears, the owners differ and B's start stays.
  if (capture_start().owner == owner) capture_start() = {};
}

void start_screen_capture(shell::App&) {
  // A copy: the start may end the capture that put it here.
  if (auto start = capture_start().start) start();
}

}  // namespace zarevo
