#pragma once

// Links of the application's schemes, for pages and native code:
//   plugin:deep-link|get_current → the links the program was started with (null: none)
// Links that arrive later (a second start) are raised as the native-only event
// "deep-link://new-url" with a JSON array of the links, in the order received.

#include <memory>
#include <string>
#include <vector>

#include "shell/plugin.h"

namespace shell::deep_link {

inline constexpr const char* kNewUrlEvent = "deep-link://new-url";

class Links {
public:
  Links(std::vector<std::string> schemes, const std::vector<std::string>& start);

  // Arguments that name a link of one of the schemes (compared without case).
  std::vector<std::string> links_in(const std::vector<std::string>& args) const;
  const std::vector<std::string>& start() const { return start_; }

  // Emits the links among `args` (none: nothing); false when the emit failed.
  bool handle_args(App& app, const std::vector<std::string>& args) const;

private:
  std::vector<std::string> schemes_;
  std::vector<std::string> start_;
};

Plugin plugin(const std::shared_ptr<const Links>& links);

}  // namespace shell::deep_link
