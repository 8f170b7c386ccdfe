/*
 * Builds the application's starting configuration: its identity, its windows, the tray and the
 * settings handed to plugins. The windows come from a constant table whose labels are checked
 * against the role table while compiling, so the two cannot drift apart unnoticed. At run time
 * each row is turned into a window configuration, and a second pass by label adds what the table
 * has no column for. The result is returned by value and nothing here keeps state between calls.
 */
#include "app/app_config.h"

#include <iterator>

#include "app/build_settings.h"
#include "app/window_roles.h"

namespace zarevo {

namespace {

// Rows fill this by position, and the nine flags in a row are all bool: swapping two of them, or
// adding a field in the middle, still compiles and silently changes windows. Keep the field order
// and the table's columns in step.
struct Declared {
  const char* label;
  const char* url;
  double width, height;
  bool center, resizable, closable, visible, decorations, transparent, always_on_top, skip_taskbar, shadow;
};

// The fifteen windows of the embedded pages, in declaration order.
constexpr Declared kWindows[] = {
    // label                          url                               w    h    ctr    res    close  vis    deco trans
    // top    skip   shadow
    {"welcome", "/welcome", 790, 407, true, false, true, true, true, false, false, true, true},
    {"info", "/info", 320, 400, false, false, true, false, true, false, false, true, true},
    {"setting", "/setting", 600, 600, false, false, true, false, true, false, false, true, true},
    {"history", "/update-history", 600, 600, false, false, true, false, true, false, true, true, true},
    {"exit", "/exit", 320, 400, true, false, true, false, true, false, true, true, true},
    {"auto-start-alert", "/auto-start-alert", 320, 400, true, false, true, false, true, false, true, true, true},
    {"global-shortcut-auth", "/shortcut-auth", 320, 400, true, false, false, false, true, false, false, false, true},
    {"account", "/account", 280, 356, false, false, true, false, true, false, true, true, true},
    {"website-language", "/website-language", 240, 316, false, false, true, false, true, false, false, true, true},
    {"error", "/error", 400, 190, false, false, true, false, true, false, true, true, true},
    {"screen-capture-auth", "/capture-auth", 600, 507, true, false, false, false, true, true, false, false, true},
    {"microphone-auth", "/microphone-auth", 600, 507, true, false, false, false, true, true, false, false, true},
    {"realtime-translator", "/realtime-translator", 560, 208, true, true, false, false, false, true, true, true, false},
    {"realtime-translator-language", "/realtime-translator-language", 240, 316, false, false, true, false, true, false,
     true, true, true},
    {"realtime-translator-settings", "/realtime-translator-settings", 240, 260, false, false, true, false, true, false,
     true, true, true},
};

// The declared windows are those of the role table, in its order.
constexpr bool declared_as_in_roles() {
  std::size_t i = 0;
  for (const auto& role : kWindowRoles) {
    if (role.kind != WindowKind::Declared) continue;
    // The bound is tested first, so a role table with more declared windows than rows returns
    // false here instead of reading past the array.
    if (i == std::size(kWindows) || role.label != kWindows[i].label) return false;
    ++i;
  }
  // Catches the opposite case, rows left over after the last declared role.
  return i == std::size(kWindows);
}
static_assert(declared_as_in_roles(), "the declared windows differ from the declared labels of app/window_roles.h");

shell::WindowConfig to_config(const Declared& d) {
  shell::WindowConfig w;
  w.label = d.label;
  w.url = d.url;
  w.width = d.width;
  w.height = d.height;
  w.center = d.center;
  w.resizable = d.resizable;
  w.closable = d.closable;
  w.visible = d.visible;
  w.decorations = d.decorations;
  w.transparent = d.transparent;
  w.always_on_top = d.always_on_top;
  w.skip_taskbar = d.skip_taskbar;
  w.shadow = d.shadow;
  // The same for every window, so these three have no column in the table.
  w.maximizable = false;
  w.minimizable = false;
  w.focus = true;
  return w;
}

}  // namespace

shell::AppConfig generated_context() {
  shell::AppConfig config;
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = kIdentifier;
  config.local = {"didu", "localhost"};
  // Otherwise dev_url keeps its default.
  if (build::kDevBuild) config.dev_url = build::kDevUrl;
  for (const auto& d : kWindows) config.windows.push_back(to_config(d));
  for (auto& w : config.windows) {
    // These labels are matched as text and the static_assert does not cover them: after a rename
    // in the table, the window would silently lose the settings made here.
    if (w.label == "realtime-translator") {
      w.min_width = 560;
      w.min_height = 245;
      w.max_width = 1200;
      w.max_height = 768;
      // Frameless, it would have no border to resize by.
      w.resize_edges = true;
    }
    if (w.label == "realtime-translator-language" || w.label == "realtime-translator-settings") {
      // The parent is given by its label, which must stay that of the translator's row above.
      w.parent = "realtime-translator";
      w.title_bar_style = shell::TitleBarStyle::Overlay;
    }
  }
  // The icon's pixels come with the program (main), not with the configuration.
  config.tray = shell::TraySpec{"tray", {}, kProductName, true};
  // Keyed by plugin name. The double-braced words inside the endpoint's string are plain text here
  // and go into the setting unfilled.
  config.plugin_settings = {
      {"deep-link", {{"desktop", {{"schemes", {"zarevo-plus"}}}}, {"mobile", shell::Json::array()}}},
      {"updater",
       {{"active", true},
        {"endpoints", {std::string(build::kUpdateOrigin) + "/update/{{target}}/{{arch}}/{{current_version}}"}},
        {"pubkey", build::kUpdaterPubkey},
        {"windows", {{"installMode", "quiet"}}}}},
  };
  return config;
}

}  // namespace zarevo
