// The autostart folder's desktop entry of one program.

#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include "shell/plugins/autostart.h"
#include "shell/temporary_file.h"

namespace shell::autostart {

namespace {

constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;
// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

std::string take_message(GError* error) {
  std::string text = error->message;
  g_error_free(error);
  return text;
}

std::string errno_message(const std::string& what, int code) {
  return what + ": " + g_strerror(code);
}

}  // namespace

std::string exec_argument(std::string_view arg) {
  const bool quoted = arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos;
  std::string out = quoted ? "\"" : "";
  for (const char c : arg) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quoted) out += '"';
  return out;
}

AutoStart::AutoStart(Settings settings) : settings_(std::move(settings)) {}

std::filesystem::path AutoStart::file() const {
  return settings_.folder / (settings_.identifier + ".desktop");
}

std::string AutoStart::entry() const {
  std::string exec = exec_argument(settings_.program);
  for (const auto& arg : settings_.args) exec += " " + exec_argument(arg);
  GKeyFile* keys = g_key_file_new();
  g_key_file_set_string(keys, kGroup, G_KEY_FILE_DESKTOP_KEY_TYPE, G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
  g_key_file_set_string(keys, kGroup, G_KEY_FILE_DESKTOP_KEY_VERSION, "1.5");
  g_key_file_set_string(keys, kGroup, G_KEY_FILE_DESKTOP_KEY_NAME, settings_.name.c_str());
  // The key file escapes backslashes and line breaks once more, as the rules want on top of
  // the quoting.
  g_key_file_set_string(keys, kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC, exec.c_str());
  g_key_file_set_boolean(keys, kGroup, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
  g_key_file_set_boolean(keys, kGroup, "X-GNOME-Autostart-enabled", TRUE);
  gsize length = 0;
  gchar* data = g_key_file_to_data(keys, &length, nullptr);
  std::string text(data, length);
  g_free(data);
  g_key_file_free(keys);
  return text;
}

std::optional<std::string> AutoStart::enable() const {
  const std::string folder = settings_.folder.string();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    const int code = errno;
    return errno_message("cannot create " + folder, code);
  }
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    const int code = errno;
    return errno_message("cannot open " + folder, code);
  }
  // Written beside and renamed over: a session that starts meanwhile reads the old entry or
  // the new one, never half of one.
  std::optional<std::string> failure;
  {
    files::Temporary temporary(dir, folder, file().filename().string(), 0666);
    if (!temporary) {
      failure = temporary.error();
    } else if (const int code = temporary.write(entry())) {
      failure = errno_message("cannot write " + temporary.path(), code);
    } else {
      failure = temporary.commit();
    }
  }
  close(dir);
  return failure;
}

std::size_t AutoStart::clear_stale() const {
  return files::clear_stale(settings_.folder, file().filename().string());
}

std::optional<std::string> AutoStart::disable() const {
  // Only our own entry goes; whatever else the folder holds is the user's.
  if (g_unlink(file().c_str()) != 0) {
    const int code = errno;
    if (code != ENOENT) return errno_message("cannot remove " + file().string(), code);
  }
  return std::nullopt;
}

Status AutoStart::is_enabled() const {
  GKeyFile* keys = g_key_file_new();
  GError* error = nullptr;
  Status status;
  if (!g_key_file_load_from_file(keys, file().c_str(), G_KEY_FILE_NONE, &error)) {
    // Absent, or not a desktop entry: the session starts nothing from it.
    if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT) && error->domain == G_FILE_ERROR) {
      status.error = take_message(error);
    } else {
      g_error_free(error);
    }
  } else if (g_key_file_has_group(keys, kGroup)) {
    const auto flag = [&](const char* key, bool fallback) {
      GError* missing = nullptr;
      const bool value = g_key_file_get_boolean(keys, kGroup, key, &missing);
      if (!missing) return value;
      g_error_free(missing);
      return fallback;
    };
    status.enabled = !flag(G_KEY_FILE_DESKTOP_KEY_HIDDEN, false) && flag("X-GNOME-Autostart-enabled", true);
  }
  g_key_file_free(keys);
  return status;
}

}  // namespace shell::autostart
