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

}  // namespace testco
