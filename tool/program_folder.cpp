#include "tool/program_folder.h"

#include <windows.h>

namespace tool {

bool ProgramFolder(std::string* folder) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  std::string full(path, length);
  const size_t slash = full.find_last_of('\\');
  if (slash == std::string::npos) return false;
  *folder = full.substr(0, slash + 1);
  return true;
}

}  // namespace tool
