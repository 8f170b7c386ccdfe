#include "store_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "shell/temporary_file.h"

namespace shell::store::detail {

namespace {

namespace fs = std::filesystem;

// Past this many kept-aside copies something else is wrong; the file is then left in place.
constexpr int kMaxKeptAside = 1000;

// An open folder, closed with this.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// The store folder opened without following a link, after it was found ours and made 0700.
// Absent: -1 and no error.
int open_folder(const fs::path& folder, std::string& error) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    struct stat st {};
    if (code == ENOENT) return -1;
    if (lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      error = folder.string() + " is a symbolic link";
    } else if (code == ENOTDIR) {
      error = folder.string() + " is not a folder";
    } else {
      error = folder.string() + ": " + g_strerror(code);
    }
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    error = folder.string() + ": " + g_strerror(errno);
  } else if (st.st_uid != geteuid()) {
    error = folder.string() + " belongs to another user";
  } else if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    error = folder.string() + " cannot be made private: " + g_strerror(errno);
  }
  if (!error.empty()) {
    close(fd);
    return -1;
  }
  return fd;
}

// The whole of an open file.
std::optional<std::string> read_all(int fd, int& error) {
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Renames without replacing: an older copy kept aside must survive.
bool rename_no_replace(const fs::path& from, const fs::path& to, int& error) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  error = errno;
  if (error != EINVAL && error != ENOSYS) return false;
  // A file system without the flag: nobody else writes this folder, so test, then rename.
  if (g_file_test(to.c_str(), G_FILE_TEST_EXISTS)) {
    error = EEXIST;
    return false;
  }
  if (g_rename(from.c_str(), to.c_str()) == 0) return true;
  error = errno;
  return false;
}

// Moves an unusable file to "<name>.bad", or the first free "<name>.bad.N"; says where.
std::string keep_aside(const fs::path& file) {
  int error = 0;
  for (int n = 0; n < kMaxKeptAside; ++n) {
    fs::path target = file;
    target += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
    if (rename_no_replace(file, target, error)) return "kept as " + target.string();
    if (error != EEXIST) break;
  }
  return std::string("it could not be kept aside (") + g_strerror(error) + ") and the next save replaces it";
}

}  // namespace

std::optional<std::string> check_folder(const fs::path& folder) {
  std::string error;
  const Fd opened{open_folder(folder, error)};
  if (!error.empty()) return error;
  return std::nullopt;
}

FileRead read_file(const fs::path& file) {
  FileRead out;
  const auto cannot_read = [&](int code) {
    out.problem = "settings store " + file.string() + " cannot be read (" + g_strerror(code) + "); starting empty";
    return out;
  };
  // Non-blocking, so that a pipe put in its place cannot hold the start.
  const Fd opened{open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (opened.fd < 0) {
    const int code = errno;
    if (code == ENOENT) return out;
    if (code != ELOOP) return cannot_read(code);
    // Another file's keys must not come in through a link, nor be written back into ours.
    out.problem = "settings store " + file.string() + " is a symbolic link; " + keep_aside(file) + "; starting empty";
    return out;
  }
  struct stat st {};
  if (fstat(opened.fd, &st) != 0) return cannot_read(errno);
  if (S_ISDIR(st.st_mode)) return cannot_read(EISDIR);
  if (!S_ISREG(st.st_mode)) {
    out.problem =
        "settings store " + file.string() + " is not a regular file; " + keep_aside(file) + "; starting empty";
    return out;
  }
  int error = 0;
  const auto text = read_all(opened.fd, error);
  if (!text) return cannot_read(error);

  std::string why;
  try {
    Json parsed = Json::parse(*text);
    if (parsed.is_object()) {
      out.contents = std::move(parsed);
      return out;
    }
    why = std::string("it holds a JSON ") + parsed.type_name() + ", not an object";
  } catch (const Json::parse_error& e) {
    why = e.what();
  }
  out.problem =
      "settings store " + file.string() + " is unusable (" + why + "); " + keep_aside(file) + "; starting empty";
  return out;
}

std::string format(const Json& contents) {
  // Native code may set text that is not UTF-8; it is written with U+FFFD rather than lost.
  return contents.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::string> write_file(const fs::path& file, const std::string& text) {
  const fs::path folder = file.parent_path();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return "cannot create folder " + folder.string() + ": " + g_strerror(errno);
  }
  std::string error;
  const Fd opened{open_folder(folder, error)};
  if (opened.fd < 0) return error.empty() ? folder.string() + " is gone" : error;
  files::Temporary temporary(opened.fd, folder.string(), file.filename().string(), 0600);
  if (!temporary) return temporary.error();
  if (const int code = temporary.write(text)) return "cannot write " + temporary.path() + ": " + g_strerror(code);
  if (auto failed = temporary.commit()) return (file.string() + ": ") + *failed;
  return {};
}

}  // namespace shell::store::detail
