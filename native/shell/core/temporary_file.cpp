/*
 * Writes a file's new contents under a random temporary name in the same folder, then renames it
 * over the target, so readers see either the old file or the complete new one. A Temporary holds
 * an flock on its file from construction until commit() or drop(), and the kernel releases that
 * lock if the process dies. The two clearing functions rely on this: they take temporaries by name
 * pattern in one folder, or through a ledger of symlinks that point to them, and delete those
 * whose lock is free.
 */
#include "shell/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace shell::files {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Six places of 62 letters give about 57 billion names, so a clash is rare. is_temporary_name()
// measures the tail with this same number.
constexpr std::size_t kRandomLetters = 6;
constexpr int kAttempts = 100;

std::string random_letters(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // The upper bound is exclusive, so the index stays within 0 to 61.
    out += kLetters[static_cast<std::size_t>(g_random_int_range(0, static_cast<gint32>(kLetters.size())))];
  }
  return out;
}

bool is_letter(char c) {
  return kLetters.find(c) != std::string_view::npos;
}

// The target's part of its temporaries' names: the target, cut short (never inside a UTF-8
// sequence) where the name would not fit otherwise.
std::string_view stem_of(std::string_view target) {
  constexpr std::size_t kLongest = NAME_MAX - kTemporaryExtra;
  if (target.size() <= kLongest) return target;
  // If a three-byte character starts at kLongest - 1, the cut first lands on its second byte,
  // steps back one and leaves the whole character out.
  std::size_t cut = kLongest;
  while (cut > 0 && (static_cast<unsigned char>(target[cut]) & 0xC0) == 0x80) --cut;
  return target.substr(0, cut);
}

// Returning 0 keeps nftw walking after an entry that could not be removed.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

// NotOurs also covers a name that could not be opened or unlinked. Held is the one result for
// which clear_ledger() keeps the entry.
enum class Found { Absent, Removed, Held, NotOurs };

// Removes the temporary `name` in the open folder `folder` (at `folder_path`) unless a live
// writer holds its lock. Only regular files and folders of this user are ever touched.
Found remove_if_stale(int folder, const std::string& folder_path, const std::string& name) {
  // O_NONBLOCK keeps a FIFO of this name from blocking the open, and O_NOFOLLOW makes a symlink
  // fail it.
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Found::Absent : Found::NotOurs;
  struct stat st {};
  Found found = Found::NotOurs;
  if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && st.st_uid == geteuid()) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      found = Found::Held;
    } else if (S_ISREG(st.st_mode)) {
      found = unlinkat(folder, name.c_str(), 0) == 0 ? Found::Removed : Found::NotOurs;
    } else {
      // A folder's entries are removed without following links in it.
      nftw((folder_path + "/" + name).c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
      found = Found::Removed;
    }
  }
  close(fd);
  return found;
}

}  // namespace

// An empty target accepts a temporary of any target, as clear_ledger() needs. Otherwise the stem
// is shortened just as the constructor does it, so long targets still match.
bool is_temporary_name(std::string_view name, std::string_view target) {
  target = stem_of(target);
  if (!target.empty() && name.size() != target.size() + kTemporaryExtra) return false;
  // The length test also keeps the subtractions below from wrapping around.
  if (name.size() <= kTemporaryExtra || name.front() != '.') return false;
  const std::string_view tail = name.substr(name.size() - kRandomLetters);
  const std::string_view mark =
      name.substr(name.size() - kRandomLetters - kTemporaryMark.size(), kTemporaryMark.size());
  if (mark != kTemporaryMark || !std::ranges::all_of(tail, is_letter)) return false;
  return target.empty() || name.substr(1, target.size()) == target;
}

// Keeps its own duplicate of the folder descriptor, so the caller may close the original. Failure
// is not thrown: it is kept in code_ and error_, and commit() returns the text.
Temporary::Temporary(int folder, const std::string& folder_path, std::string_view target, mode_t mode, fs::path ledger)
    : folder_(fcntl(folder, F_DUPFD_CLOEXEC, 0)), target_(target) {
  if (folder_ < 0) {
    code_ = errno;
    error_ = "cannot create a file in " + folder_path + ": " + std::strerror(code_);
    return;
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(folder_path), ec);
  if (!ledger.empty() && g_mkdir_with_parents(ledger.c_str(), 0700) != 0) ledger.clear();  // the write matters more
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    name_ = "." + std::string(stem_of(target_)) + std::string(kTemporaryMark) + random_letters(kRandomLetters);
    path_ = folder_path + "/" + name_;
    // The entry first: a writer killed at any point after it leaves nothing unnamed.
    entry_.clear();
    for (int tries = 0; !ledger.empty() && entry_.empty() && tries < kAttempts; ++tries) {
      // The link must hold an absolute path, since a relative one would be resolved from the
      // ledger folder and clear_ledger() would not act on it.
      const std::string entry = (ledger / random_letters(12)).string();
      if (symlink((absolute / name_).c_str(), entry.c_str()) == 0) {
        entry_ = entry;
      } else if (errno != EEXIST) {
        break;  // the write matters more than its note
      }
    }
    fd_ = openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0) {
      // Saved first, because the unlink below may change errno.
      const int error = errno;
      if (!entry_.empty()) unlink(entry_.c_str());
      entry_.clear();
      if (error == EEXIST) continue;
      code_ = error;
      error_ = "cannot create a file in " + folder_path + ": " + std::strerror(error);
      return;
    }
    // A start clearing leftovers may have taken the name between the two calls: then again.
    struct stat mine {};
    struct stat named {};
    // This flock waits for a cleaner that got the lock first. Afterwards the name may be gone or
    // belong to another file, so device and inode of the open file are compared with those under
    // the name.
    if (flock(fd_, LOCK_EX) == 0 && fstat(fd_, &mine) == 0 &&
        fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && mine.st_dev == named.st_dev &&
        mine.st_ino == named.st_ino) {
      return;
    }
    close(fd_);
    fd_ = -1;
    if (!entry_.empty()) unlink(entry_.c_str());
    entry_.clear();
  }
  code_ = EEXIST;
  error_ = "cannot create a file in " + folder_path + ": no free name";
}

Temporary::~Temporary() {
  drop();
  if (folder_ >= 0) close(folder_);
}

// May be called repeatedly. The name goes before the descriptor is closed, so the lock covers the
// removal, and the ledger entry goes last, so a kill in between leaves at most an entry that names
// nothing.
void Temporary::drop() {
  if (fd_ >= 0) {
    unlinkat(folder_, name_.c_str(), 0);
    close(fd_);
    fd_ = -1;
  }
  if (!entry_.empty()) {
    unlink(entry_.c_str());
    entry_.clear();
  }
}

// Returns 0 or an errno value, which the caller must check, since commit() does not look at
// earlier write errors. A write that takes no bytes counts as a full disk.
int Temporary::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return code_ = n < 0 ? errno : ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::optional<std::string> Temporary::commit() {
  if (fd_ < 0) return error_;
  const auto fail = [&](const std::string& what) {
    code_ = errno;
    std::string why = what + ": " + std::strerror(code_);
    drop();
    return why;
  };
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (fsync(fd_) != 0) return fail("cannot write " + path_);
  if (renameat(folder_, name_.c_str(), folder_, target_.c_str()) != 0) return fail("cannot replace " + target_);
  // The rename itself reaches the disk with the folder.
  fsync(folder_);
  close(fd_);
  // With fd_ at -1, drop() skips the file, which now bears the target's name, and removes just the
  // ledger entry.
  fd_ = -1;
  drop();
  return std::nullopt;
}

std::size_t clear_stale(const fs::path& folder, std::string_view target) {
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  std::vector<std::string> names;
  // closedir() closes the descriptor it was given, so it gets a duplicate; dir is still needed for
  // the removals, which wait until the listing is finished.
  if (DIR* listing = fdopendir(dup(dir))) {
    while (const dirent* entry = readdir(listing)) {
      if (is_temporary_name(entry->d_name, target)) names.emplace_back(entry->d_name);
    }
    closedir(listing);
  }
  std::size_t removed = 0;
  for (const auto& name : names) {
    if (remove_if_stale(dir, folder.string(), name) == Found::Removed) ++removed;
  }
  close(dir);
  return removed;
}

std::size_t clear_ledger(const fs::path& ledger) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(ledger, ec)) {
    if (entry.is_symlink(ec)) entries.push_back(entry.path());
  }
  std::size_t removed = 0;
  for (const auto& entry : entries) {
    const fs::path named = fs::read_symlink(entry, ec);
    if (ec) continue;
    Found found = Found::NotOurs;
    const std::string name = named.filename().string();
    // A link is followed up only if its path is absolute and ends in a temporary's name, so a
    // stray link in the ledger cannot get an ordinary file deleted.
    if (named.is_absolute() && is_temporary_name(name)) {
      const std::string folder = named.parent_path().string();
      const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      found = dir < 0 ? Found::Absent : remove_if_stale(dir, folder, name);
      if (dir >= 0) close(dir);
    }
    if (found == Found::Removed) ++removed;
    // A live writer's entry stays; every other one has done its work.
    if (found != Found::Held) fs::remove(entry, ec);
  }
  return removed;
}

}  // namespace shell::files
