#pragma once

// Reading and writing one store file, and the checks on the folder that holds them.

#include <filesystem>
#include <optional>
#include <string>

#include "shell/json.h"

namespace shell::store::detail {

// Why the store folder may not be used (a link, not a folder, another user's), or none. An
// existing folder of ours that others can reach is made 0700 first; a missing one is fine.
std::optional<std::string> check_folder(const std::filesystem::path& folder);

struct FileRead {
  Json contents = Json::object();
  std::string problem;  // what to report; empty when there is nothing to say
};

// A missing file is an empty store and no problem. A link is never followed: it is kept
// aside like a file that cannot be parsed.
FileRead read_file(const std::filesystem::path& file);

// Two-space indentation, one member a line; "{}" when empty.
std::string format(const Json& contents);

// Replaces the file's text in one step (temporary file, flushed to disk, renamed over it),
// creating its folder first (0700) and checking it as check_folder does. Answers the error
// text when it failed.
std::optional<std::string> write_file(const std::filesystem::path& file, const std::string& text);

}  // namespace shell::store::detail
