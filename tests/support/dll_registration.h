#pragma once
// Self-registration of a COM library, as regsvr32 and installers do it: load the library, call
// its exported DllRegisterServer or DllUnregisterServer, unload it.
#include <windows.h>

#include <string>

namespace testco {

// HRESULT of the entry point; HRESULT_FROM_WIN32 of the load or lookup failure otherwise.
HRESULT RegisterDll(const std::string& path);
HRESULT UnregisterDll(const std::string& path);

// The folder of the running executable, with a trailing backslash (the test binaries and the
// libraries land in one folder).
std::string ExecutableFolder();

// An object of the class `clsidText` ("{...}") from the factory of the library `file` in the
// executable's folder, not through the class registration, which other checkouts sharing the
// Wine prefix may point at their own build. The library stays loaded. Null on any failure.
IDispatch* CreateFromLibrary(const char* file, const char* clsidText);

}  // namespace testco
