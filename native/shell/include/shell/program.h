#pragma once

// The running program as the system knows it, for starting it again: at logon, or now.

#include <string>
#include <vector>

namespace shell {

// The program's own file, symbolic links resolved; empty when the system cannot tell. When
// the file was replaced while running (an update), the path of its replacement.
std::string program_path();

// Where the program should be started from: in a self-updating install the path through its
// "current" link, which survives the update of the tree it runs from; else program_path().
std::string stable_program_path();

// The arguments the program was started with, without the program itself.
std::vector<std::string> program_arguments();

}  // namespace shell
