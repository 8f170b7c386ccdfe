#include "windows/theme.h"

#include <memory>
#include <string>
#include <utility>

#include "app/utils.h"
#include "report/report.h"
#include "windows/webview_window.h"

namespace zarevo {

void update_theme(shell::App& app, std::string_view theme) {
  const auto request = theme_from_text(theme);
  auto& platform = app.platform();
  platform.set_app_theme(request);
  set_theme_of_all_windows(app, request);

  // Main hosts the site, whose own theme follows its window's: give it the request even
  // when it looks the same, since following the system is not the same as being light.
  if (platform.has_window("main")) {
    const auto current = platform.theme("main");
    if (current && (!request || *request != *current) && !platform.set_theme("main", request)) {
      report(Level::Error, "update_theme: main refused the theme " + std::string(theme));
    }
  }
  apply_theme_to_all_windows(app, theme);
}

void follow_system_theme(shell::App& app, shell::Theme system, std::string_view stored) {
  if (theme_from_text(stored)) return;  // a chosen light or dark stays
  app.platform().set_app_theme(std::nullopt);
  set_theme_of_all_windows(app, std::nullopt);
  apply_theme_to_all_windows(app, system == shell::Theme::Dark ? "dark" : "light");
}

void follow_system_theme_changes(shell::App& app, std::function<std::string()> stored) {
  auto pending = std::make_shared<bool>(false);
  app.on_window_event([&app, pending, stored = std::move(stored)](const shell::WindowEvent& event) {
    if (event.kind != shell::WindowEventKind::ThemeChanged || *pending) return;
    *pending = true;
    app.platform().post([&app, pending, stored] {
      *pending = false;
      follow_system_theme(app, app.platform().system_theme(), stored());
    });
  });
}

}  // namespace zarevo
