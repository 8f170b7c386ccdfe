#pragma once

// Every window the application knows, by label, with how the helpers treat it. The declared
// configuration, the window helpers, the event handlers and the listeners read their lists
// from here; the permission sets (native/capabilities) are checked against it by a test.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zarevo {

// The screen-capture overlays, one per monitor: "capture-0", "capture-1", ...
inline constexpr std::string_view kCaptureLabelPrefix = "capture-";

enum class WindowKind {
  Declared,  // a page of the embedded pages, declared in the configuration
  RunTime,   // built while the program runs
  View,      // a website-translation view inside main
};

struct WindowRole {
  std::string_view label;
  WindowKind kind = WindowKind::Declared;
  bool prefix = false;             // the label is a prefix: "capture-" names "capture-0", "capture-1", ...
  bool site = false;               // shows the hosted site, which may speak for sign-in and navigation
  bool never_hidden = false;       // hiding the other windows leaves it
  bool destroyed_on_hide = false;  // hiding the other windows destroys it instead
  bool kept_on_exit = false;       // the hiding on an exit request leaves it too
  bool rethemed = true;            // gets the colour-theme script
  bool with_main = false;          // goes to the background with main
};

// clang-format off
inline constexpr std::array<WindowRole, 21> kWindowRoles = {{
    // The declared windows, in declaration order.
    {.label = "welcome", .never_hidden = true},
    {.label = "info"},
    {.label = "setting"},
    {.label = "history"},
    {.label = "exit"},
    {.label = "auto-start-alert"},
    {.label = "global-shortcut-auth"},
    {.label = "account"},
    {.label = "website-language"},
    {.label = "error"},
    {.label = "screen-capture-auth"},
    {.label = "microphone-auth"},
    {.label = "realtime-translator", .kept_on_exit = true, .rethemed = false},
    {.label = "realtime-translator-language", .kept_on_exit = true, .rethemed = false},
    {.label = "realtime-translator-settings", .kept_on_exit = true, .rethemed = false},
    // Built at run time.
    {.label = "main", .kind = WindowKind::RunTime, .site = true, .never_hidden = true, .with_main = true},
    {.label = "mini", .kind = WindowKind::RunTime, .site = true},
    {.label = "popup", .kind = WindowKind::RunTime, .site = true, .destroyed_on_hide = true},
    {.label = kCaptureLabelPrefix, .kind = WindowKind::RunTime, .prefix = true},
    {.label = "original", .kind = WindowKind::View, .destroyed_on_hide = true, .kept_on_exit = true, .with_main = true},
    {.label = "translate", .kind = WindowKind::View, .destroyed_on_hide = true, .kept_on_exit = true, .with_main = true},
}};
// clang-format on

// The role of a label; none for a label the application does not know.
constexpr const WindowRole* window_role(std::string_view label) {
  for (const auto& role : kWindowRoles) {
    if (role.prefix ? label.starts_with(role.label) : label == role.label) return &role;
  }
  return nullptr;
}

// Whether `label` has the role `flag`; a label the application does not know has none.
constexpr bool has_role(std::string_view label, bool WindowRole::*flag) {
  const WindowRole* role = window_role(label);
  return role && role->*flag;
}

// The labels with the role `flag`, in table order.
inline std::vector<std::string> labels_with(bool WindowRole::*flag) {
  std::vector<std::string> labels;
  for (const auto& role : kWindowRoles) {
    if (role.*flag) labels.emplace_back(role.label);
  }
  return labels;
}

inline constexpr std::size_t kDeclaredWindowCount = static_cast<std::size_t>(std::count_if(
    kWindowRoles.begin(), kWindowRoles.end(), [](const WindowRole& r) { return r.kind == WindowKind::Declared; }));

}  // namespace zarevo
