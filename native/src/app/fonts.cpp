#include "app/fonts.h"

#include <glib.h>

namespace zarevo {

std::vector<std::string> font_file_paths(const shell::AssetTable& fonts, const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& font : fonts.assets()) paths.push_back(folder + "/fonts" + std::string(font.path));
  return paths;
}

std::vector<std::string> write_font_files(const shell::AssetTable& fonts, const std::string& folder) {
  std::vector<std::string> failed;
  const std::string dir = folder + "/fonts";
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
    for (const auto& path : font_file_paths(fonts, folder)) failed.push_back(path + ": the folder cannot be made");
    return failed;
  }
  const auto paths = font_file_paths(fonts, folder);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto bytes = fonts.read(fonts.assets()[i].path);
    if (!bytes) {
      failed.push_back(paths[i] + ": the embedded copy is damaged");
      continue;
    }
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
