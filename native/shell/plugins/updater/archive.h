#pragma once

// Unpacking an update package (a tar archive, gzip or zstd compressed) into a fresh folder,
// entry by entry: only files, folders and symbolic links that stay inside the folder.

#include <cstdint>
#include <optional>
#include <string>

namespace shell::updater {

struct UnpackLimits {
  std::uint64_t max_total = std::uint64_t{2} << 30;  // bytes of all files together
  std::uint64_t max_entries = 200000;
};

// Unpacks `archive` into the existing empty folder `into` (a real path). Refused: absolute
// names, "..", links pointing out of the folder (followed through the package's other links
// as the system would), entries under a link, hard links, devices, pipes and sockets, set-id
// and sticky bits, more than the limits. On failure `into` may hold part of the tree; the caller
// removes it.
std::optional<std::string> unpack(const std::string& archive, const std::string& into, const UnpackLimits& limits);

}  // namespace shell::updater
