#pragma once

// The application's settings store: one file in the user's configuration folder, shared
// with the pages through the shell's store plugin.

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/plugins/store.h"

namespace zarevo {

inline constexpr const char* kStoreName = "zarevo-plus-store.bin";

// <user configuration folder>/com.zarevo-plus, where the store plugin keeps its files.
std::filesystem::path store_folder();

// The text stored under `key`; empty when the store cannot be had, the key is absent or its
// value is not a JSON string. Reports nothing; safe on any thread.
std::string read_store_string(shell::store::Stores& stores, std::string_view key) noexcept;

// Stores skipAutostartAlert as the JSON boolean true and saves at once; every failure is
// swallowed (the alert then simply shows again next time).
void set_skip_autostart_alert(shell::store::Stores& stores) noexcept;

}  // namespace zarevo
