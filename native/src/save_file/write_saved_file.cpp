// Decoding the data of save_file and putting it in place of the chosen file.

#include <fcntl.h>
#include <glib.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "save_file/save_file.h"
#include "shell/temporary_file.h"

namespace zarevo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string shown_symbol(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte > 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  char hex[8];
  g_snprintf(hex, sizeof hex, "0x%02X", byte);
  return std::string("byte ") + hex;
}

// libsodium says only that the text is not base64; this says where and how, for the report.
std::string why_not_base64(std::string_view text) {
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      ++padding;
      continue;
    }
    if (kAlphabet.find(text[i]) == std::string_view::npos) {
      return "invalid symbol " + shown_symbol(text[i]) + " at offset " + std::to_string(i);
    }
    if (padding > 0) return "data after the padding at offset " + std::to_string(i);
  }
  if (text.size() % 4 != 0) {
    return "the length " + std::to_string(text.size()) + " is not a multiple of 4 (missing padding)";
  }
  if (padding > 2) return "too much padding";
  return "the last symbol has bits set past the end of the data";
}

std::string system_error(int error) {
  return g_strerror(error);
}

std::string create_failure(const std::string& why) {
  return "[save_file] Failed to create file: " + why;
}
std::string write_failure(int error) {
  return "[save_file] Failed to write to file: " + system_error(error);
}

// Root may write any file; a file without a single write bit is still read-only to the user.
int writability_error(const fs::path& file, const struct stat& info) {
  if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  return 0;
}

// Where saves note their temporaries while they write them; empty: nowhere.
struct Ledger {
  std::mutex mutex;
  fs::path folder;
};

Ledger& ledger() {
  static Ledger ledger;
  return ledger;
}

fs::path ledger_folder() {
  const std::lock_guard lock(ledger().mutex);
  return ledger().folder;
}

// The bytes go to a temporary file beside the target, reach the disk, and are renamed over
// it: whatever fails, the target holds either its old or its new contents.
std::optional<std::string> replace_file(fs::path target, const std::vector<std::uint8_t>& bytes) {
  if (target.empty()) return create_failure(system_error(ENOENT));
  std::error_code ec;
  // Saving to a link writes the file it points at, as editors do.
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = std::move(resolved);
  }

  struct stat old {};
  const bool replacing = stat(target.c_str(), &old) == 0;
  if (!replacing && errno != ENOENT) return create_failure(system_error(errno));
  if (replacing) {
    if (S_ISDIR(old.st_mode)) return create_failure(system_error(EISDIR));
    if (!S_ISREG(old.st_mode)) return create_failure("not a regular file");
    // A rename needs no write permission on the file itself, so it is asked for here.
    if (const int error = writability_error(target, old)) return create_failure(system_error(error));
  }

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return create_failure(system_error(errno));
  // 0666 before the umask, as any new file of the user's. Noted in the ledger: nobody else
  // would ever clear what a save killed mid-way leaves in the user's folder.
  shell::files::Temporary temp(dir, folder.string(), target.filename().string(), 0666, ledger_folder());
  close(dir);
  if (!temp) return create_failure(system_error(temp.error_code()));

  const auto data = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const int error = temp.write(data)) return write_failure(error);
  if (replacing) {
    // Same owner where we may set it (root saving a user's file), then the old permissions,
    // without set-id bits that new contents must not inherit.
    if (fchown(temp.fd(), old.st_uid, old.st_gid) != 0) {
      // Not ours to give away: the file stays the user's own, like a new one.
    }
    if (fchmod(temp.fd(), old.st_mode & 0777) != 0) return write_failure(errno);
  }
  if (temp.commit()) return write_failure(temp.error_code());
  return {};
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text, std::vector<std::uint8_t>& bytes) {
  if (sodium_init() < 0) return "the decoder cannot start";
  bytes.resize(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // No characters to ignore and no end pointer: anything that is not base64 fails the call.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    bytes.clear();
    return why_not_base64(text);
  }
  bytes.resize(length);
  return {};
}

void keep_unfinished_saves_in(const fs::path& folder) {
  shell::files::clear_ledger(folder);
  const std::lock_guard lock(ledger().mutex);
  ledger().folder = folder;
}

std::optional<std::string> write_saved_file(const std::optional<std::string>& path, std::string_view base64) {
  if (!path) return {};
  std::vector<std::uint8_t> bytes;
  if (auto why = decode_base64(base64, bytes)) return "[save_file] Failed to decode base64: " + *why;
  // File names are bytes here: the path is used as the chooser gave it, text or not.
  return replace_file(fs::path(*path), bytes);
}

}  // namespace zarevo
