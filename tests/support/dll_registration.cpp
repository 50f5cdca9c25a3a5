#include "tests/support/dll_registration.h"

namespace testco {
namespace {

HRESULT CallEntry(const std::string& path, const char* entry) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  typedef HRESULT(STDAPICALLTYPE * EntryPoint)();
  EntryPoint fn = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
  HRESULT hr = fn ? fn() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  FreeLibrary(module);
  return hr;
}

}  // namespace

HRESULT RegisterDll(const std::string& path) { return CallEntry(path, "DllRegisterServer"); }

HRESULT UnregisterDll(const std::string& path) { return CallEntry(path, "DllUnregisterServer"); }

std::string ExecutableFolder() {
  char buffer[MAX_PATH * 2] = {};
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
  std::string path(buffer, n < sizeof(buffer) ? n : 0);
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace testco
