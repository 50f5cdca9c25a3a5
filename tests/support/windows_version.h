#pragma once
// Runs a test program as a program of an older Windows: Wine answers GetVersionExA per program
// from HKCU\Software\Wine\AppDefaults\<exe>\Version, so the program copies itself under a name
// of its own for that version and this process ("suite_win98_1234.exe"), sets the version for
// that name, runs the copy with the rest of its arguments and removes the copy and its key. A
// name per process: shards started together must never run, or start a second process from, a
// copy another shard is rewriting. The library under test then takes the I/O mode of that
// Windows (the parallel port: synchronous on win98 and nt40).
//
//   int main(int argc, char** argv) {
//     int code;
//     if (testsupport::RunAsWindowsVersion(&argc, argv, &code)) return code;
//     ...
#include <windows.h>

#include <cstring>
#include <string>

namespace testsupport {

// True when argv[1] is "--windows VERSION": the copy ran and *exitCode is its result (97 when
// it could not be started). Otherwise false and nothing changed.
inline bool RunAsWindowsVersion(int* argc, char** argv, int* exitCode) {
  if (*argc < 3 || std::strcmp(argv[1], "--windows") != 0) return false;
  const std::string version = argv[2];
  *exitCode = 97;
  char self[MAX_PATH];
  if (GetModuleFileNameA(nullptr, self, sizeof self) == 0) return true;
  std::string copy = self;
  const size_t dot = copy.rfind('.');
  copy = copy.substr(0, dot) + "_" + version + "_" + std::to_string(GetCurrentProcessId()) + ".exe";
  if (!CopyFileA(self, copy.c_str(), FALSE)) return true;
  const std::string exeName = copy.substr(copy.find_last_of("\\/") + 1);
  HKEY key = nullptr;
  const std::string path = "Software\\Wine\\AppDefaults\\" + exeName;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    DeleteFileA(copy.c_str());
    return true;
  }
  RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                 static_cast<DWORD>(version.size() + 1));
  RegCloseKey(key);

  std::string cmd = "\"" + copy + "\"";
  for (int i = 3; i < *argc; ++i) cmd += std::string(" \"") + argv[i] + "\"";
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  DWORD code = 97;
  if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
  DeleteFileA(copy.c_str());
  *exitCode = static_cast<int>(code);
  return true;
}

}  // namespace testsupport
