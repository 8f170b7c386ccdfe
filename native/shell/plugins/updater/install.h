#pragma once

// Putting a verified package in place in a self-updating install (see install_layout.h).

#include <optional>
#include <string>

#include "archive.h"
#include "shell/install_layout.h"

namespace shell::updater {

// The download beside the versions is a temporary of this name (shell/temporary_file.h).
inline constexpr const char* kDownloadName = "update-download";

// Unpacks `package` into versions/.<version>.partial-XXXXXX, checks that it holds the program
// at the layout's place, flushes it to disk, renames it to versions/<version> and points
// `current` at it with one rename. Keeps the tree it replaces, removes older ones. On failure
// nothing the layout uses has changed.
std::optional<std::string> install(const InstallLayout& layout, const std::string& package, const std::string& version,
                                   const UnpackLimits& limits);

// Removes a tree without following links in it.
void remove_tree(const std::string& path);

// Removes what downloads and installs killed mid-way left in the layout: the download file
// and trees being unpacked that no live updater holds.
void clear_stale(const InstallLayout& layout);

}  // namespace shell::updater
