#pragma once

// Application updates, configured by the "updater" entry of the plugin settings:
// {"active": true, "endpoints": ["https://host/update/{{target}}/{{arch}}/{{current_version}}"],
//  "pubkey": "..."}.
//
// Page commands:
//   plugin:updater|check {timeout?: ms, headers?: {name: value} | [[name, value]...]}
//        → null when the server has no newer version (204, or a version not above ours),
//          else {rid, currentVersion, version, date, body, rawJson}; fails when no endpoint
//          answers or one answers an error status
//   plugin:updater|download_and_install {rid, timeout?: ms} → null once the update of the
//        handle `rid` (from this page's check) is installed into the self-updating install the
//        program runs from (shell/install_layout.h); fails with the reason, nothing changed, on
//        any fault. The timeout bounds connecting and any stall with no byte, not the whole
//        download. Meanwhile the calling window gets "updater://download" events:
//        {rid, event: "Started", data: {contentLength: n | null}}, then {rid, event:
//        "Progress", data: {chunkLength: n}} (gathered, about 20 a second at most), then
//        {rid, event: "Finished"} once all bytes are in; checking and installing follow.
//   plugin:updater|download, install → fail: only the two steps together are offered
//
// An endpoint answers 204, or 200 with {version, notes?, pub_date?, platforms: {"<target>-
// <arch>": {url, signature}}}; the endpoints are tried in order until one answers.
//
// A package is a tar archive (gzip or zstd) of a version's tree. `signature` is the text of its
// minisign signature file, or base64 of that text; `pubkey` is base64 of the minisign public
// key file. The signature must be the hashed form made with that key, and its trusted comment
// must name the offered version: "version:1.10.1 file:sample-app-1.10.1.tar.gz".

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugin.h"

namespace shell::updater {

inline constexpr std::string_view kNotAvailable =
    "only download_and_install is available: downloading and installing apart are not";

// MAJOR.MINOR.PATCH[-pre.release][+build], with or without a leading "v".
struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // empty: a release
  static std::optional<Version> parse(std::string_view text);
};

// Precedence of semantic versioning: build metadata is ignored, a pre-release comes before
// its release. Nothing when either text is not a version.
std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b);

// The endpoint with {{target}}, {{arch}} and {{current_version}} replaced, each value
// percent-encoded.
std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version);

// The processor this program was built for, as update platforms name it: "x86_64",
// "aarch64", "i686", "armv7", "riscv64".
std::string_view build_arch();

struct Options {
  std::string target = "linux";
  std::string arch = std::string(build_arch());
};

Plugin plugin(Options options = {});

}  // namespace shell::updater
