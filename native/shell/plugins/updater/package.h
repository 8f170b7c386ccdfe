#pragma once

// Fetching, checking and installing one update package; blocking, for a worker thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "../http/client.h"
#include "install.h"
#include "shell/install_layout.h"

namespace shell::updater {

struct PackageRequest {
  std::string url;         // canonical
  std::string signature;   // as the manifest gives it
  std::string version;     // as the manifest announces it
  std::string public_key;  // as configured
  InstallLayout layout;
  http::ClientLimits limits;  // timeout: none; stall and connect_timeout: the page's timeout
  UnpackLimits unpack;
};

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> length)> started;
  std::function<void(std::uint64_t bytes)> received;
  std::function<void()> finished;  // all bytes are in; checking and installing follow
};

// Nothing once the package is installed; else why not, with nothing changed that the install
// uses. The signature and the version it signs are checked before anything is unpacked.
std::optional<std::string> fetch_and_install(const PackageRequest& request, const DownloadEvents& events,
                                             const std::atomic<bool>& cancelled);

}  // namespace shell::updater
