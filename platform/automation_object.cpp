/*
 * A late-bound COM automation object whose methods come from a name table. GetIDsOfNames maps a
 * name to its table index plus one, and Invoke runs the entry at that DISPID with the caller's
 * positional arguments. A nested Dispatch object is the IDispatch that callers see; it forwards
 * every call to its owner. The owner keeps one interlocked reference count and deletes itself when
 * the count reaches zero. The creation and destruction of each object are reported to ModuleState.
 */
#include "platform/automation_object.h"

#include "platform/module_state.h"

namespace platform {
namespace {

// Table names are ASCII; callers may spell them in any case.
bool NameMatches(const char* tableName, const OLECHAR* name) {
  // Compares ASCII without regard to case, folding only A to Z; any name character from 0x80 up
  // fails the match, so Print matches PRINT but no accented spelling does.
  for (;; ++tableName, ++name) {
    const unsigned a = static_cast<unsigned char>(*tableName);
    const unsigned b = *name;
    // The names match only when both end at the same place, so a prefix does not match.
    if (a == 0 || b == 0) return a == b;
    if (b >= 0x80) return false;
    const unsigned la = (a >= 'A' && a <= 'Z') ? a + 32 : a;
    const unsigned lb = (b >= 'A' && b <= 'Z') ? b + 32 : b;
    if (la != lb) return false;
  }
}

}  // namespace

AutomationObject::AutomationObject(REFIID dispatchIid, DispatchTable table)
    : dispatch_(this), dispatchIid_(dispatchIid), table_(table) {
  ModuleState::ObjectCreated();
}

AutomationObject::~AutomationObject() { ModuleState::ObjectDestroyed(); }

ULONG AutomationObject::ExternalAddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG AutomationObject::ExternalRelease() {
  const LONG left = InterlockedDecrement(&references_);
  // The return uses the local count because the object may already be freed here.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT AutomationObject::ExternalQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
      IsEqualIID(iid, dispatchIid_)) {
    *out = static_cast<IDispatch*>(&dispatch_);
    ExternalAddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT AutomationObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                        DISPID* ids) {
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (!names || !ids) return E_INVALIDARG;
  HRESULT hr = S_OK;
  ids[0] = DISPID_UNKNOWN;
  if (names[0]) {
    for (size_t i = 0; i < table_.count; ++i) {
      if (NameMatches(table_.entries[i].name, names[0])) {
        // A DISPID is the table index plus one, which keeps 0 free; Invoke subtracts one and
        // rejects ids outside 1..count.
        ids[0] = static_cast<DISPID>(i + 1);
        break;
      }
    }
  }
  if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  // Further names would name parameters; calls take positional arguments only.
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT AutomationObject::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                 VARIANT* result, EXCEPINFO*, UINT* argErr) {
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (id < 1 || static_cast<size_t>(id) > table_.count) return DISP_E_MEMBERNOTFOUND;
  // A method call, also as VB and script make it when they want the result (METHOD|PROPERTYGET).
  if (!(flags & DISPATCH_METHOD) || (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
    return DISP_E_MEMBERNOTFOUND;
  if (!params) return E_INVALIDARG;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  // A nonzero argument count needs an argument array; a call with no arguments may pass a null
  // one.
  if (params->cArgs != 0 && !params->rgvarg) return E_INVALIDARG;
  ExternalAddRef();  // the method may drop the caller's last reference
  const HRESULT hr = table_.entries[id - 1].invoke(*this, *params, result, argErr);
  ExternalRelease();
  return hr;
}

HRESULT AutomationObject::Dispatch::QueryInterface(REFIID iid, void** out) {
  return owner_->ExternalQueryInterface(iid, out);
}

ULONG AutomationObject::Dispatch::AddRef() { return owner_->ExternalAddRef(); }

ULONG AutomationObject::Dispatch::Release() { return owner_->ExternalRelease(); }

HRESULT AutomationObject::Dispatch::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;  // no type library is shipped
  return S_OK;
}

HRESULT AutomationObject::Dispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  // With no type library there is no type info, so every index is out of range.
  return DISP_E_BADINDEX;
}

HRESULT AutomationObject::Dispatch::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count,
                                                  LCID locale, DISPID* ids) {
  return owner_->GetIDsOfNames(iid, names, count, locale, ids);
}

HRESULT AutomationObject::Dispatch::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                           DISPPARAMS* params, VARIANT* result,
                                           EXCEPINFO* exception, UINT* argErr) {
  return owner_->Invoke(id, iid, locale, flags, params, result, exception, argErr);
}

}  // namespace platform
