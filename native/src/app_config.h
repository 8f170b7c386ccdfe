#pragma once

#include "shell/config.h"

namespace zarevo {

inline constexpr const char* kProductName = "Zarevo Didu";
inline constexpr const char* kVersion = "1.10.0";
inline constexpr const char* kIdentifier = "com.zarevo-plus";
inline constexpr const char* kPackageName = "zarevo-plus";

// The compiled-in configuration: product, declared windows, plugin settings.
shell::AppConfig generated_context();

}  // namespace zarevo
