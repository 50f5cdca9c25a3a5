#include "tool/system_services.h"

#include <objbase.h>
#include <shlwapi.h>

#include <cstdio>

#include "tool/registry_tree.h"
#include "tool/settings_layout.h"

namespace tool {
namespace {

// AdjustTokenPrivileges succeeds for a privilege the token does not hold and leaves
// ERROR_NOT_ALL_ASSIGNED: that is a refusal too.
bool EnablePrivilege(const char* name) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool enabled = false;
  if (LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
    SetLastError(ERROR_SUCCESS);
    enabled = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
              GetLastError() != ERROR_NOT_ALL_ASSIGNED;
  }
  CloseHandle(token);
  return enabled;
}

// A name under HKEY_LOCAL_MACHINE no other run uses at the same time.
std::string TemporaryHiveName() {
  static LONG counter = 0;
  char name[64];
  std::snprintf(name, sizeof name, "MigranoRestore-%lu-%lu-%ld",
                static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(GetTickCount()), InterlockedIncrement(&counter));
  return name;
}

}  // namespace

bool SystemServices::EnableBackupPrivilege() { return EnablePrivilege("SeBackupPrivilege"); }

bool SystemServices::EnableRestorePrivilege() {
  return EnablePrivilege("SeRestorePrivilege") && EnablePrivilege("SeBackupPrivilege");
}

bool SystemServices::ClassKeyReadable(const char* subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool SystemServices::OpenOrCreateClassKey(const char* subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS &&
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_CREATE_SUB_KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

int SystemServices::SaveRegistryKey(const char* subkey, const std::string& file) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  const LONG rc = RegSaveKeyExA(key, file.c_str(), nullptr, REG_LATEST_FORMAT);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : -2;
}

// Load the hive beside the class key, make the class key a copy of it, check the copy and unload.
// One path on every system: RegRestoreKey is not used, since under Wine it reports success and
// changes nothing.
int SystemServices::RestoreRegistryKey(const char* subkey, const std::string& file) {
  HKEY target = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_ALL_ACCESS, &target) != ERROR_SUCCESS &&
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &target, nullptr) != ERROR_SUCCESS)
    return -1;
  const std::string hiveName = TemporaryHiveName();
  if (RegLoadKeyA(HKEY_LOCAL_MACHINE, hiveName.c_str(), file.c_str()) != ERROR_SUCCESS) {
    RegCloseKey(target);
    return -2;  // the class key is left as it was
  }
  HKEY loaded = nullptr;
  bool restored = false;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, hiveName.c_str(), 0, KEY_READ, &loaded) == ERROR_SUCCESS) {
    restored = EmptyKey(target) && SHCopyKeyA(loaded, nullptr, target, 0) == ERROR_SUCCESS &&
               KeysEqual(loaded, target);
    RegCloseKey(loaded);
  }
  RegUnLoadKeyA(HKEY_LOCAL_MACHINE, hiveName.c_str());
  RegFlushKey(target);
  RegCloseKey(target);
  return restored ? 0 : -2;
}

bool SystemServices::FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SystemServices::CreateNewFolder(const std::string& path, bool* existed) {
  *existed = false;
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  *existed = GetLastError() == ERROR_ALREADY_EXISTS;
  return false;
}

bool SystemServices::CopyFileTo(const std::string& from, const std::string& to) {
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

bool SystemServices::WriteIndexFile(const std::string& path, bool printer, bool drawer) {
  const bool written =
      WritePrivateProfileStringA(kIndexSection, kIndexPrinterKey, printer ? "1" : "0", path.c_str()) &&
      WritePrivateProfileStringA(kIndexSection, kIndexDrawerKey, drawer ? "1" : "0", path.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());  // flush the profile cache
  return written;
}

std::string SystemServices::ReadIndexValue(const std::string& path, const char* key) {
  char value[32] = {};
  GetPrivateProfileStringA(kIndexSection, key, "", value, sizeof value, path.c_str());
  return value;
}

// Loaded by full path, with the library's own folder first for its dependencies; OLE is up while
// it registers.
int SystemServices::RegisterServerFile(const std::string& path) {
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return -2;
  using Entry = HRESULT(STDAPICALLTYPE*)();
  auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, "DllRegisterServer")));
  if (!entry) {
    FreeLibrary(library);
    return -3;
  }
  const HRESULT ole = OleInitialize(nullptr);
  const HRESULT result = entry();
  if (SUCCEEDED(ole)) OleUninitialize();
  FreeLibrary(library);
  return FAILED(result) ? -4 : 0;
}

}  // namespace tool
