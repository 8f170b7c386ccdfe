#include "app/store.h"

#include <glib.h>

#include <exception>

#include "app/app_config.h"

namespace zarevo {

std::filesystem::path store_folder() {
  return std::filesystem::path(g_get_user_config_dir()) / kIdentifier;
}

std::string read_store_string(shell::store::Stores& stores, std::string_view key) noexcept {
  try {
    const auto opened = stores.open(kStoreName);
    if (!opened) return {};
    const auto value = opened.store->get(std::string(key));
    if (!value || !value->is_string()) return {};
    return value->get<std::string>();
  } catch (const std::exception&) {
    // Callers run on the keyboard-hook thread too; an absent value is what they handle.
    return {};
  }
}

void set_skip_autostart_alert(shell::store::Stores& stores) noexcept {
  try {
    const auto opened = stores.open(kStoreName);
    if (!opened) return;
    opened.store->set("skipAutostartAlert", true);
    static_cast<void>(opened.store->save());
  } catch (const std::exception&) {
    // Nothing to undo: at worst the alert shows once more.
  }
}

}  // namespace zarevo
