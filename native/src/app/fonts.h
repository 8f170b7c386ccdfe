#pragma once

// The pages' font as files of a private folder, which the web processes' font lookup reads:
// every page then shares the one copy the font cache maps, where a web font is decoded and
// kept by each page on its own.

#include <string>
#include <vector>

#include "shell/assets.h"

namespace zarevo {

// Where write_font_files puts each font of the table: <folder>/fonts/<name>-<tag>.<ending>,
// the tag naming its contents, so that a file left by an earlier start can be kept as it is.
std::vector<std::string> font_file_paths(const shell::AssetTable& fonts, const std::string& folder);

// Writes every font of the table that is not at its path yet, each replaced in one step, so a
// reader sees the whole file or none, and removes the other files of the fonts folder (earlier
// versions'). The paths it could not write, each with the reason.
std::vector<std::string> write_font_files(const shell::AssetTable& fonts, const std::string& folder);

}  // namespace zarevo
