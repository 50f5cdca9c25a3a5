#include "tool/program_folder.h"

#include <windows.h>

namespace tool {

bool ProgramFolder(std::string* folder) {
  wchar_t wide[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, wide, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  // A character outside the ANSI code page would come back as another one ('?'): the path would
  // name no folder, or some other one.
  // (UTF-8 as the ANSI code page holds every character, and takes neither flag nor pointer.)
  const bool utf8 = GetACP() == CP_UTF8;
  char path[4 * MAX_PATH];
  BOOL replaced = FALSE;
  const int bytes =
      WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(length),
                          path, sizeof path, nullptr, utf8 ? nullptr : &replaced);
  if (bytes <= 0 || bytes >= MAX_PATH || replaced) return false;
  std::string full(path, static_cast<size_t>(bytes));
  const size_t slash = full.find_last_of('\\');
  if (slash == std::string::npos) return false;
  *folder = full.substr(0, slash + 1);
  return true;
}

}  // namespace tool
