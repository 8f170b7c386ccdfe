#pragma once

// The running program as the system knows it, for starting it again: at logon, or now.

#include <string>
#include <vector>

namespace shell {

// The program's own file, symbolic links resolved; empty when the system cannot tell. When
// the file was replaced while running (an update), the path of its replacement.
std::string program_path();

// The arguments the program was started with, without the program itself.
std::vector<std::string> program_arguments();

}  // namespace shell
