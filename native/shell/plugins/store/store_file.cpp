#include "store_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace shell::store::detail {

namespace {

namespace fs = std::filesystem;

// Past this many kept-aside copies something else is wrong; the file is then left in place.
constexpr int kMaxKeptAside = 1000;

struct GFreeDeleter {
  void operator()(gchar* p) const { g_free(p); }
};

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

FileRead read_file(const fs::path& file) {
  FileRead out;
  gchar* raw = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(file.c_str(), &raw, &length, &error)) {
    if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
      out.problem = "settings store " + file.string() + " cannot be read (" + error->message + "); starting empty";
    }
    g_error_free(error);
    return out;
  }
  const std::unique_ptr<gchar, GFreeDeleter> data(raw);

  std::string why;
  try {
    Json parsed = Json::parse(data.get(), data.get() + length);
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
  const std::string folder = file.parent_path().string();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return "cannot create folder " + folder + ": " + g_strerror(errno);
  }
  // CONSISTENT writes a temporary file beside it and renames it over; DURABLE flushes the
  // file before the rename and the folder after it.
  const auto flags = static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
  GError* error = nullptr;
  if (!g_file_set_contents_full(file.c_str(), text.data(), static_cast<gssize>(text.size()), flags, 0600, &error)) {
    std::string message = error->message;
    g_error_free(error);
    return message;
  }
  return {};
}

}  // namespace shell::store::detail
