#pragma once

#include <map>
#include <string>

namespace shell {
// The shell's own page scripts (native/shell/js), by file name without extension.
const std::map<std::string, std::string>& page_script_sources();
}  // namespace shell
