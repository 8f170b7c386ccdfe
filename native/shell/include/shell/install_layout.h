#pragma once

// A user-owned install that can update itself:
//   <root>/versions/<version>/...   one unpacked tree per version, the program at the same
//                                   place in each (e.g. bin/sample-app)
//   <root>/current -> versions/<version>
// and the program's stable path is <root>/current/<place>. Anything else (a system package,
// a build tree) is updated by whoever installed it.

#include <string>
#include <string_view>
#include <variant>

namespace shell {

inline constexpr std::string_view kManagedElsewhere =
    "this installation is managed by the system's package manager; update it there";

struct InstallLayout {
  std::string root;     // real path, no trailing slash
  std::string version;  // the name of the running tree under versions/
  std::string place;    // the program's path inside a tree, e.g. "bin/sample-app"

  std::string versions() const { return root + "/versions"; }
  std::string current() const { return root + "/current"; }
  std::string stable_program() const { return current() + "/" + place; }
};

// The layout `program` (a real path) lies in, when `current` points at its tree and the user
// owns and may write the root and its versions folder; else why it cannot update itself.
std::variant<InstallLayout, std::string> find_install_layout(const std::string& program);

}  // namespace shell
