#pragma once

// Test support: a private folder removed with everything in it when the test ends, and the
// text of a file.

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace shell::testing {

struct TempFolder {
  TempFolder() {
    gchar* made = g_dir_make_tmp("shell-test-XXXXXX", nullptr);
    if (!made) throw std::runtime_error("cannot make a temporary folder");
    path = made;
    g_free(made);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path path;
};

// None when the file cannot be opened.
inline std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The text of the file, empty when it cannot be opened.
inline std::string read_text(const std::filesystem::path& file) {
  return read_file(file).value_or("");
}

}  // namespace shell::testing
