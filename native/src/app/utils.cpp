#include "app/utils.h"

#include <glib.h>

#include "app/build_settings.h"

namespace zarevo {

std::string web_server_url() {
  return build::kWebOrigin;
}

std::string update_server_url() {
  return build::kUpdateOrigin;
}

std::string color_theme_script(std::string_view theme) {
  const bool dark = theme == "dark";
  // A view that has no document yet has no root element; the next page load themes it.
  return std::string("(function(){var root=document.documentElement;if(!root)return;") +
         "root.setAttribute('color-theme','" + (dark ? "dark" : "light") + "');" +
         (dark ? "root.classList.add('dark');" : "root.classList.remove('dark');") + "})();";
}

std::optional<shell::Theme> theme_from_text(std::string_view text) {
  if (text == "light") return shell::Theme::Light;
  if (text == "dark") return shell::Theme::Dark;
  return std::nullopt;
}

std::string percent_encode(std::string_view text) {
  // GLib keeps exactly the unreserved characters when no others are allowed.
  gchar* escaped = g_uri_escape_string(std::string(text).c_str(), nullptr, FALSE);
  std::string out = escaped;
  g_free(escaped);
  return out;
}

}  // namespace zarevo
