#include "shell/program.h"

#include <glib.h>

#include <string_view>
#include <variant>

#include "shell/install_layout.h"

namespace shell {

std::string program_path() {
  gchar* target = g_file_read_link("/proc/self/exe", nullptr);
  if (!target) return {};
  std::string path = target;
  g_free(target);
  // The kernel marks a file that was removed or replaced since it started; a package update
  // puts the new program at the same path.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

std::string stable_program_path() {
  std::string path = program_path();
  const auto found = find_install_layout(path);
  if (const auto* layout = std::get_if<InstallLayout>(&found)) return layout->stable_program();
  return path;
}

std::vector<std::string> program_arguments() {
  gchar* text = nullptr;
  gsize length = 0;
  std::vector<std::string> args;
  // Each argument ends with a NUL; the first is the program as it was named.
  if (!g_file_get_contents("/proc/self/cmdline", &text, &length, nullptr)) return args;
  const std::string_view all(text, length);
  std::size_t start = 0;
  bool first = true;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string_view::npos) end = all.size();
    if (!first) args.emplace_back(all.substr(start, end - start));
    first = false;
    start = end + 1;
  }
  g_free(text);
  return args;
}

}  // namespace shell
