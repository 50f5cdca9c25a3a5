#pragma once
// The class factory of one automation class: creates objects for DllGetClassObject callers,
// counts LockServer locks in the module state, and writes or removes the class's registration.
// Factories are static objects that live as long as the library; references to them do not
// keep the library loaded (LockServer does).
#include <windows.h>
#include <objbase.h>
#include <unknwn.h>

namespace platform {

class ClassFactory final : public IClassFactory {
 public:
  // Creates one object holding a single reference (owned by the caller); null when out of memory.
  using Creator = IUnknown* (*)();

  ClassFactory(const CLSID& clsid, const char* progId, Creator creator, bool apartmentThreaded);
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  const CLSID& Clsid() const { return clsid_; }
  const char* ProgId() const { return progId_; }
  bool ApartmentThreaded() const { return apartmentThreaded_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  CLSID clsid_;
  const char* progId_;
  Creator creator_;
  bool apartmentThreaded_;
};

}  // namespace platform
