#pragma once

// The ".env" file read at start: one KEY=VALUE per line, into the process environment.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarevo {

using EnvAssignment = std::pair<std::string, std::string>;

// The assignments of a file's text, in file order. Accepted per line: an optional "export ",
// a name of letters, digits and "_" (not starting with a digit), "=", and a value that is
// bare (trimmed, ended by " #"), in single quotes (taken as it is) or in double quotes
// (with \n, \t, \r, \", \\ and \$ escapes). Blank lines and "#" comments are skipped; a line that
// does not parse is skipped alone. No expansion of variables.
std::vector<EnvAssignment> parse_env_file(std::string_view text);

// The first regular file named ".env" in `start` or a folder above it.
std::optional<std::filesystem::path> find_env_file(const std::filesystem::path& start);

// Loads the nearest ".env" at or above `start`. A variable already set keeps its value, and
// within the file the first assignment of a name wins. Every failure is ignored.
void load_env_file(const std::filesystem::path& start);

// load_env_file from the working directory.
void load_dotenv();

}  // namespace zarevo
