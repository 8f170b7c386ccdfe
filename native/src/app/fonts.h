#pragma once

// The pages' font as files of a private folder, which the web processes' font lookup reads:
// every page then shares the one copy the font cache maps, where a web font is decoded and
// kept by each page on its own.

#include <string>
#include <vector>

#include "shell/assets.h"

namespace zarevo {

// Where write_font_files puts each font of the table: <folder>/fonts/<its name>.
std::vector<std::string> font_file_paths(const shell::AssetTable& fonts, const std::string& folder);

// Writes every font of the table to its path, each replaced in one step, so a reader sees the
// old file, the whole new one or none. The paths it could not write, each with the reason.
std::vector<std::string> write_font_files(const shell::AssetTable& fonts, const std::string& folder);

}  // namespace zarevo
