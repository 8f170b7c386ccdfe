#pragma once

#include "shell/config.h"

namespace zarevo {

inline constexpr const char* kProductName = "Zarevo Didu";
// Defined in the generated version.cpp: a test build links a second program from the same
// objects with a higher version.
extern const char* const kVersion;
inline constexpr const char* kIdentifier = "com.zarevo-plus";
inline constexpr const char* kPackageName = "zarevo-plus";

// The compiled-in configuration: product, declared windows, plugin settings.
shell::AppConfig generated_context();

}  // namespace zarevo
