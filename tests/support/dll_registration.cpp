/*
 * Loads a library by path to call its registration entry points, finds the running executable's
 * folder, and creates an object straight from a library's class factory.
 */
#include "tests/support/dll_registration.h"

#include <objbase.h>

namespace testco {
namespace {

HRESULT CallEntry(const std::string& path, const char* entry) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  typedef HRESULT(STDAPICALLTYPE * EntryPoint)();
  EntryPoint fn =
      reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
  // A missing export maps to ERROR_PROC_NOT_FOUND; the library is unloaded after the call either
  // way.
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
  // A result that fills the whole buffer may be truncated, so it is treated as no path and yields
  // an empty folder.
  std::string path(buffer, n < sizeof(buffer) ? n : 0);
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

IDispatch* CreateFromLibrary(const char* file, const char* clsidText) {
  const HMODULE library = LoadLibraryA((ExecutableFolder() + file).c_str());
  if (library == nullptr) return nullptr;
  using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  const auto get = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
  const std::string text = clsidText;
  // Widened one char at a time, which holds for the ASCII of a CLSID string.
  const std::wstring wide(text.begin(), text.end());
  CLSID clsid;
  if (get == nullptr || FAILED(CLSIDFromString(wide.c_str(), &clsid))) return nullptr;
  IClassFactory* factory = nullptr;
  if (FAILED(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
  IDispatch* object = nullptr;
  // The HRESULT is not kept; object stays null when CreateInstance fails, and the caller sees that
  // as failure.
  factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
  factory->Release();
  return object;
}

}  // namespace testco
