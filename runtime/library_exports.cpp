// The four COM entry points of a service-object library, and its load and unload.
#include <windows.h>
#include <objbase.h>

#include "platform/class_factory.h"
#include "platform/class_registration.h"
#include "platform/module_state.h"
#include "runtime/library_app.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    // A false InitInstance makes DllMain answer FALSE, which fails the library's load.
    return theApp.InitInstance() ? TRUE : FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) theApp.ExitInstance();
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  // S_FALSE keeps the library loaded for as long as the module state's CanUnload answers false.
  return platform::ModuleState::CanUnload() ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  // Nulling *out first leaves it null on every failure, an unknown class included.
  if (!out) return E_POINTER;
  *out = nullptr;
  platform::ClassFactory* factory = platform::ModuleState::FindFactory(clsid);
  if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
  // The factory's own QueryInterface decides which interfaces it gives, and by the COM rule it
  // adds a reference on success.
  return factory->QueryInterface(iid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return platform::RegisterAllClasses(); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return platform::UnregisterAllClasses(); }
