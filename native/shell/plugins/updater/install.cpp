#include "install.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/temporary_file.h"

namespace shell::updater {
namespace {

std::string system_error(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool sync_path(const char* path, int flags) {
  const int fd = open(path, flags | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool done = fsync(fd) == 0;
  close(fd);
  return done;
}

int sync_entry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_F) return sync_path(path, O_RDONLY) ? 0 : 1;
  if (type == FTW_D || type == FTW_DP) return sync_path(path, O_RDONLY | O_DIRECTORY) ? 0 : 1;
  return 0;  // links have nothing to flush
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

bool is_program(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

}  // namespace

void remove_tree(const std::string& path) {
  nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::optional<std::string> install(const InstallLayout& layout, const std::string& package, const std::string& version,
                                   const UnpackLimits& limits) {
  if (version.empty() || version.front() == '.' || version.find('/') != std::string::npos)
    return "the update's version cannot name a folder: " + version;
  if (version == layout.version) return "version " + version + " is the one running";
  const std::string versions = layout.versions();
  const std::string target = versions + "/" + version;

  // Named and locked as a temporary, so that a start after a killed install clears it.
  std::string partial = versions + "/." + version + std::string(files::kTemporaryMark) + "XXXXXX";
  if (!mkdtemp(partial.data())) return system_error("cannot make a folder in " + versions);
  const int held = open(partial.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (held < 0 || flock(held, LOCK_EX) != 0) {
    const std::string why = system_error("cannot lock " + partial);
    if (held >= 0) close(held);
    remove_tree(partial);
    return why;
  }
  // The lock goes with the descriptor, once the tree is in place or gone.
  const struct Held {
    int fd;
    ~Held() { close(fd); }
  } lock{held};
  const auto fail = [&](std::string why) -> std::optional<std::string> {
    remove_tree(partial);
    return why;
  };
  if (auto error = unpack(package, partial, limits)) return fail(std::move(*error));
  if (!is_program(partial + "/" + layout.place)) return fail("the update package holds no program at " + layout.place);
  // The tree must be on disk before anything points at it.
  if (nftw(partial.c_str(), sync_entry, 16, FTW_PHYS) != 0) return fail(system_error("cannot flush " + partial));

  // A tree of this version left from an earlier attempt is not in use: current points elsewhere.
  remove_tree(target);
  if (rename(partial.c_str(), target.c_str()) != 0) return fail(system_error("cannot move the update into " + target));
  sync_path(versions.c_str(), O_RDONLY | O_DIRECTORY);

  const std::string link = layout.current() + ".new";
  unlink(link.c_str());
  if (symlink(("versions/" + version).c_str(), link.c_str()) != 0 ||
      rename(link.c_str(), layout.current().c_str()) != 0) {
    const std::string why = system_error("cannot point " + layout.current() + " at " + target);
    unlink(link.c_str());
    remove_tree(target);
    return why;
  }
  sync_path(layout.root.c_str(), O_RDONLY | O_DIRECTORY);

  // One version back stays, for going back by hand; older trees and leftovers go (a tree
  // another updater is still unpacking stays for it).
  for (const std::string& name : names_in(versions)) {
    if (name != version && name != layout.version && !files::is_temporary_name(name))
      remove_tree(versions + "/" + name);
  }
  files::clear_stale(versions);
  return std::nullopt;
}

void clear_stale(const InstallLayout& layout) {
  files::clear_stale(layout.root, kDownloadName);
  files::clear_stale(layout.versions());
}

}  // namespace shell::updater
