#pragma once

// Click codes go to the hosted site in main, which records them.

#include <string>

#include "shell/app.h"

namespace zarevo {

inline constexpr const char* kDesktopClicks = "desktop";
inline constexpr const char* kWebClicks = "web";

// Sends onLogClick {"zqj": category, "area": code}, in that member order, to main only;
// dropped without a word while main does not exist.
void emit_log_click(shell::App& app, const std::string& category, const std::string& code);

}  // namespace zarevo
