// A stand-in for a self-registering library or control: DllRegisterServer appends this file's
// name and ";" to HKLM\SOFTWARE\MigranoTests "Log" and returns the HRESULT stored there under
// "Result.<file name>" (S_OK when none is stored). One build serves under every name.
#include <windows.h>

#include <string>

namespace {

HMODULE g_module = nullptr;
constexpr char kKey[] = "SOFTWARE\\MigranoTests";

std::string OwnFileName() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_module, path, MAX_PATH);
  const std::string full(path);
  const size_t slash = full.find_last_of('\\');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" HRESULT __stdcall DllRegisterServer() {
  const std::string name = OwnFileName();
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return E_UNEXPECTED;
  char log[4096] = {};
  DWORD size = sizeof log - 1;
  if (RegQueryValueExA(key, "Log", nullptr, nullptr, reinterpret_cast<BYTE*>(log), &size) !=
      ERROR_SUCCESS)
    log[0] = 0;
  const std::string entry = std::string(log) + name + ";";
  RegSetValueExA(key, "Log", 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.c_str()),
                 static_cast<DWORD>(entry.size() + 1));
  DWORD result = S_OK;
  size = sizeof result;
  const std::string valueName = "Result." + name;
  if (RegQueryValueExA(key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&result),
                       &size) != ERROR_SUCCESS)
    result = S_OK;
  RegCloseKey(key);
  return static_cast<HRESULT>(result);
}

extern "C" HRESULT __stdcall DllUnregisterServer() { return S_OK; }
