#pragma once
#include <string>

namespace tool {

// The running program's folder with a trailing backslash; false when the module path does not
// fit a path buffer in full, or holds a character outside the ANSI code page (either would name
// another folder).
bool ProgramFolder(std::string* folder);

}  // namespace tool
