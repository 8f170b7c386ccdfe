/*
 * Brings a folder's fonts subfolder in line with an asset table: works out a path for each font,
 * removes entries that match none of them, then writes the fonts that are missing or of another
 * size. The paths come in the order of assets(), and the writing loop relies on that to pair them
 * by index. A font that fails adds a line to the result and the loop goes on with the next.
 */
#include "app/fonts.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zarevo {

namespace {

namespace fs = std::filesystem;

std::string font_path(const shell::Asset& font, const std::string& folder) {
  // Drops the first character, so the path must not be empty: "/a.woff2" with a digest starting
  // 0123456789abcdef ends as fonts/a-0123456789abcdef.woff2.
  const std::string_view name = font.path.substr(1);
  const auto dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ending = dot == std::string_view::npos ? "" : name.substr(dot);
  // The digest, not the bytes: reading megabytes of font to name it cost every start its time
  // and kept the pages resident.
  const std::string_view tag = font.digest.substr(0, 16);
  return folder + "/fonts/" + std::string(stem) + "-" + std::string(tag) + std::string(ending);
}

}  // namespace

std::vector<std::string> font_file_paths(const shell::AssetTable& fonts, const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& font : fonts.assets()) paths.push_back(font_path(font, folder));
  return paths;
}

std::vector<std::string> write_font_files(const shell::AssetTable& fonts, const std::string& folder) {
  std::vector<std::string> failed;
  const auto paths = font_file_paths(fonts, folder);
  const std::string dir = folder + "/fonts";
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
    for (const auto& path : paths) failed.push_back(path + ": the folder cannot be made");
    return failed;
  }
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    // Whole path strings are compared, which works because both sides begin with the same folder +
    // "/fonts".
    if (std::find(paths.begin(), paths.end(), entry.path().string()) == paths.end()) fs::remove(entry.path(), ec);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const shell::Asset& font = fonts.assets()[i];
    // Named by its contents: a whole file of that size is what an earlier start wrote.
    if (fs::is_regular_file(paths[i], ec) && fs::file_size(paths[i], ec) == font.size) continue;
    const auto bytes = fonts.read(font.path);
    if (!bytes) {
      failed.push_back(paths[i] + ": the embedded copy is damaged");
      continue;
    }
    // GLib wants this null on entry and sets it on failure; the message is copied out before the
    // error is freed.
    GError* error = nullptr;
    if (!g_file_set_contents_full(paths[i].c_str(), bytes->data(), static_cast<gssize>(bytes->size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
      failed.push_back(paths[i] + ": " + error->message);
      g_error_free(error);
    }
  }
  return failed;
}

}  // namespace zarevo
