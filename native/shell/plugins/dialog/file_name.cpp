// Reducing a proposed name to one file name in the chooser's folder.

#include <glib.h>

#include <memory>

#include "shell/plugins/dialog.h"

namespace shell::dialog {

namespace {

constexpr std::size_t kMaxNameBytes = 255;      // NAME_MAX of the usual file systems
constexpr std::size_t kMaxExtensionBytes = 32;  // longer "extensions" are just part of the name

// The longest prefix of `text` of at most `bytes` bytes that ends on a character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  const char* start = text.data();
  const char* end = g_utf8_find_prev_char(start, start + bytes + 1);
  return text.substr(0, end ? static_cast<std::size_t>(end - start) : 0);
}

}  // namespace

std::string base_name(std::string_view name) {
  // Site code written for Windows may send either kind of slash.
  if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);

  const std::unique_ptr<gchar, decltype(&g_free)> valid(
      g_utf8_make_valid(name.data(), static_cast<gssize>(name.size())), &g_free);
  std::string kept;
  for (const gchar* p = valid.get(); *p; p = g_utf8_next_char(p)) {
    if (!g_unichar_iscntrl(g_utf8_get_char(p))) kept.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
  }

  // Blanks around a name only hide it.
  const char* text = kept.data();
  std::size_t begin = 0, end = kept.size();
  while (begin < end && g_unichar_isspace(g_utf8_get_char(text + begin))) {
    begin = static_cast<std::size_t>(g_utf8_next_char(text + begin) - text);
  }
  while (end > begin) {
    const gchar* last = g_utf8_find_prev_char(text, text + end);
    if (!g_unichar_isspace(g_utf8_get_char(last))) break;
    end = static_cast<std::size_t>(last - text);
  }
  const std::string_view out = std::string_view(kept).substr(begin, end - begin);
  if (out == "." || out == "..") return {};
  if (out.size() <= kMaxNameBytes) return std::string(out);

  const auto dot = out.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && out.size() - dot <= kMaxExtensionBytes) {
    const std::string_view extension = out.substr(dot);
    return std::string(utf8_prefix(out.substr(0, dot), kMaxNameBytes - extension.size())) + std::string(extension);
  }
  return std::string(utf8_prefix(out, kMaxNameBytes));
}

}  // namespace shell::dialog
