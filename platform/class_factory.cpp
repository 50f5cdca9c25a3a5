/*
 * Creates objects of one class for COM callers and forwards LockServer to the module-wide lock
 * count. AddRef and Release return fixed counts because the factory is a static object, and
 * references to it cannot change its lifetime.
 */
#include "platform/class_factory.h"

#include "platform/module_state.h"

namespace platform {

ClassFactory::ClassFactory(const CLSID& clsid, const char* progId, Creator creator,
                           bool apartmentThreaded)
    : clsid_(clsid), progId_(progId), creator_(creator), apartmentThreaded_(apartmentThreaded) {}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG ClassFactory::AddRef() { return 2; }  // static lifetime
ULONG ClassFactory::Release() { return 1; }

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* object = creator_ ? creator_() : nullptr;
  if (!object) return E_OUTOFMEMORY;
  // Example: the creator returns an object with one reference, and a successful QueryInterface
  // raises it to two. The Release below then drops it to one, owned by the caller. A failed
  // QueryInterface leaves the Release to take it to zero.
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();  // the object now lives by the reference QueryInterface gave, if any
  return hr;
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  if (lock) ModuleState::Lock();
  else ModuleState::Unlock();
  return S_OK;
}

}  // namespace platform
