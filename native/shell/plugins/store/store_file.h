#pragma once

// Reading and writing one store file.

#include <filesystem>
#include <optional>
#include <string>

#include "shell/json.h"

namespace shell::store::detail {

struct FileRead {
  Json contents = Json::object();
  std::string problem;  // what to report; empty when there is nothing to say
};

// A missing file is an empty store and no problem.
FileRead read_file(const std::filesystem::path& file);

// Two-space indentation, one member a line; "{}" when empty.
std::string format(const Json& contents);

// Replaces the file's text in one step (temporary file, flushed to disk, renamed over it),
// creating its folder first. Answers the error text when it failed.
std::optional<std::string> write_file(const std::filesystem::path& file, const std::string& text);

}  // namespace shell::store::detail
