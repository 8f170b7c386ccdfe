/*
 * Registers the general window commands, each a short handler that calls the window helpers and
 * then resolves its call, and adds the dialog commands and the theme following. The handlers
 * resolve even when a helper found no window or reported a refusal, so a page learns nothing of
 * either from the answer.
 */
#include "windows/windows.h"

#include <utility>

#include "windows/click_log.h"
#include "windows/dialog_windows.h"
#include "windows/theme.h"
#include "windows/webview_window.h"

namespace zarevo {

void fill_window_commands(CommandTable& table, shell::App& app) {
  shell::App* const a = &app;

  table.fill<"show_main">([a](shell::Invocation& call, const NoArgs&) {
    // Both helpers skip a missing window, so main is shown even if "welcome" is already gone.
    hide_webview_window(*a, "welcome");
    show_webview_window(*a, "main", true);
    call.resolve();
  });
  table.fill<"info_close">([a](shell::Invocation& call, const NoArgs&) {
    close_webview_window(*a, "info");
    call.resolve();
  });
  table.fill<"background">([a](shell::Invocation& call, const NoArgs&) {
    hide_main_windows(*a);
    call.resolve();
  });
  table.fill<"terminate">([a](shell::Invocation& call, const NoArgs&) {
    exit_app(*a);
    // exit_app only requests the exit, so the call is answered after that request.
    call.resolve();
  });
  table.fill<"update_history_open">([a](shell::Invocation& call, const NoArgs&) {
    open_webview_window(*a, "history", true);
    call.resolve();
  });
  table.fill<"update_theme">([a](shell::Invocation& call, const UpdateTheme& args) {
    update_theme(*a, args.theme);
    call.resolve();
  });
  table.fill<"send_log_click">([a](shell::Invocation& call, const SendLogClick& args) {
    emit_log_click(*a, kDesktopClicks, args.area);
    call.resolve();
  });
}

void fill_windows(CommandTable& table, shell::App& app, std::function<std::string()> stored_theme) {
  fill_window_commands(table, app);
  fill_dialog_window_commands(table, app);
  // Moved, not called: the theme choice is read when a change is reported.
  follow_system_theme_changes(app, std::move(stored_theme));
}

}  // namespace zarevo
