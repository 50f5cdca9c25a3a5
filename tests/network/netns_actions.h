#pragma once
// Changes to the private network namespace that tests/network/run-in-netns.sh carries out for a
// Windows program inside it ("echo-off", "echo-on", "printer-away", "printer-back"): the program
// writes NAME.req into the folder NETNS_ACTIONS names (reached through Z:) and waits for
// NAME.done with the command's exit status.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace netns {

// True once the change was made; false without the script around, or when it failed.
inline bool Do(const std::string& action) {
  const char* dir = std::getenv("NETNS_ACTIONS");
  if (dir == nullptr || *dir == '\0') return false;
  std::string base = std::string("Z:") + dir + "\\" + action;
  for (char& c : base)
    if (c == '/') c = '\\';
  const std::string done = base + ".done", tmp = base + ".wr";
  DeleteFileA(done.c_str());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  std::fclose(f);
  if (!MoveFileExA(tmp.c_str(), (base + ".req").c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
  const DWORD start = GetTickCount();
  while (GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount() - start > 10000) return false;
    Sleep(20);
  }
  char rc[8] = {};
  f = std::fopen(done.c_str(), "rb");
  if (f != nullptr) {
    std::fread(rc, 1, sizeof rc - 1, f);
    std::fclose(f);
  }
  DeleteFileA(done.c_str());
  return rc[0] == '0';
}

}  // namespace netns
