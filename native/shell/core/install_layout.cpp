/*
 * Decides from the program's absolute path whether it runs from a versioned tree that this user
 * owns. The path is first cut up as text, then compared with the file system. Any failed check
 * gives the kManagedElsewhere string instead of a layout.
 */
#include "shell/install_layout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace shell {
namespace {

std::string real_path(const std::string& path) {
  // With a null buffer realpath allocates the result with malloc, hence std::free.
  const std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), std::free);
  return real ? std::string(real.get()) : std::string();
}

// Owned by this user and writable by it: a folder another user controls could swap the tree.
bool own_folder(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a symlink to a folder fails S_ISDIR.
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && access(path.c_str(), W_OK) == 0;
}

}  // namespace

std::variant<InstallLayout, std::string> find_install_layout(const std::string& program) {
  const std::string managed(kManagedElsewhere);
  if (program.empty() || program.front() != '/') return managed;
  // Find the nearest folder named "versions" above the program: <root>/versions/<version>/<place>.
  for (auto at = program.rfind("/versions/"); at != std::string::npos;
       at = at == 0 ? std::string::npos : program.rfind("/versions/", at - 1)) {
    // "/opt/app/versions/1.2/bin/app" gives root "/opt/app", version "1.2" and the rest "bin/app".
    const std::string root = at == 0 ? std::string() : program.substr(0, at);
    const std::string rest = program.substr(at + std::string_view("/versions/").size());
    const auto slash = rest.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= rest.size()) continue;
    InstallLayout layout{root, rest.substr(0, slash), rest.substr(slash + 1)};
    if (layout.root.empty() || layout.version.starts_with('.')) return managed;
    // Only the left side is resolved; a failed lookup gives "", which cannot equal a path
    // containing "/".
    if (real_path(layout.current()) != layout.versions() + "/" + layout.version) return managed;
    if (!own_folder(layout.root) || !own_folder(layout.versions())) return managed;
    return layout;
  }
  return managed;
}

}  // namespace shell
