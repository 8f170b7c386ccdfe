#pragma once

// The network module: the HTTP client and the unpacking of update packages, on libcurl and
// libarchive. Those libraries and theirs take about 20 ms of every start to load and set up,
// and nothing needs them before the first request, so the shell loads the module then.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "../plugins/http/client.h"
#include "../plugins/updater/archive.h"

namespace shell::net {

// Raised whenever the table changes, so that a program never takes a module of another build.
inline constexpr int kVersion = 1;

struct Api {
  http::ClientResult (*perform)(http::ClientRequest request, const http::ClientLimits& limits,
                                const http::RedirectCheck& may_follow, const std::atomic<bool>& cancelled,
                                http::BodySink* sink);
  std::optional<std::string> (*canonical_url)(std::string_view url);
  // The report transport's POST: the answer's status, or nothing without an answer in time.
  std::optional<long> (*post)(const std::string& url, std::string_view content_type, std::string_view body,
                              std::chrono::milliseconds timeout);
  std::optional<std::string> (*unpack)(const std::string& archive, const std::string& into,
                                       const updater::UnpackLimits& limits);
};

// The module's one exported function: its table, or null for a version not its own.
inline constexpr const char* kEntry = "shell_net_api";
using Entry = const Api* (*)(int version);

struct Loaded {
  const Api* api = nullptr;
  std::string error;  // why there is no table
};

// Opens the module file and asks it for its table; the module stays loaded.
Loaded load(const std::string& path);

// The module at the path set by set_module_path, loaded by the first caller of any thread;
// null, with why, when it cannot be.
const Api* api(std::string& why);

}  // namespace shell::net
