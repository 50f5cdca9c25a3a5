#pragma once
// Self-registration of a factory's class under HKEY_CLASSES_ROOT:
//   <ProgID>                          default = ProgID
//   <ProgID>\CLSID                    default = {clsid}
//   CLSID\{clsid}                     default = ProgID
//   CLSID\{clsid}\ProgID              default = ProgID
//   CLSID\{clsid}\InProcServer32      default = full path of this module
//                                     ThreadingModel = "Apartment" for apartment-threaded classes
// A registration that cannot be completed is removed again and reported as SELFREG_E_CLASS;
// removal reports SELFREG_E_CLASS when a key exists but cannot be deleted.
#include <windows.h>

namespace platform {

constexpr HRESULT kSelfRegClassError = static_cast<HRESULT>(0x80040201L);  // SELFREG_E_CLASS

class ClassFactory;

HRESULT RegisterClassKeys(const ClassFactory& factory);
HRESULT UnregisterClassKeys(const ClassFactory& factory);

// Every factory of the module; the first failure is returned after all were tried.
HRESULT RegisterAllClasses();
HRESULT UnregisterAllClasses();

}  // namespace platform
