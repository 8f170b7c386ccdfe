#pragma once

// Where the shell finds its network module (HTTP requests, reports and the unpacking of
// update packages), which it loads on first use. By default, the build tree's.

#include <string>

namespace shell::net {

// Before the first request; a later call is ignored.
void set_module_path(std::string path);

}  // namespace shell::net
