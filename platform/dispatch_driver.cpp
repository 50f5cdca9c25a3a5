/*
 * Holds a counted reference to a target IDispatch and calls its methods by DISPID. Call turns a
 * first-first argument list into the reversed DISPPARAMS order that Invoke expects.
 */
#include "platform/dispatch_driver.h"

namespace platform {

void DispatchDriver::Attach(IDispatch* target) {
  // The new target gets its reference before the old one is released, so reattaching the same
  // object never drops it to zero in between.
  if (target) target->AddRef();
  IDispatch* previous = target_;
  target_ = target;
  if (previous) previous->Release();
}

HRESULT DispatchDriver::LookUp(const wchar_t* name, DISPID* id) const {
  if (!id) return E_POINTER;
  *id = DISPID_UNKNOWN;
  if (!target_) return E_UNEXPECTED;
  if (!name) return E_INVALIDARG;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  return target_->GetIDsOfNames(IID_NULL, names, 1, kLookupLocale, id);
}

HRESULT DispatchDriver::Call(DISPID id, const VARIANTARG* args, UINT count, VARIANT* result) const {
  if (!target_) return E_UNEXPECTED;
  if (count > 16 || (count && !args)) return E_INVALIDARG;
  VARIANTARG reversed[16];
  // Example: args {a, b, c} become rgvarg {c, b, a}. The VARIANTs are copied member by member and
  // never cleared here, so the caller keeps ownership of any BSTR or pointer inside them.
  for (UINT i = 0; i < count; ++i) reversed[count - 1 - i] = args[i];  // rgvarg is last first
  DISPPARAMS params = {count ? reversed : nullptr, nullptr, count, 0};
  if (result) VariantInit(result);
  return target_->Invoke(id, IID_NULL, kLookupLocale, DISPATCH_METHOD, &params, result, nullptr,
                         nullptr);
}

VARIANTARG DispatchDriver::Long(long value) {
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_I4;
  arg.lVal = value;
  return arg;
}

VARIANTARG DispatchDriver::LongRef(LONG* value) {
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_BYREF | VT_I4;
  arg.plVal = value;
  return arg;
}

VARIANTARG DispatchDriver::BstrRef(BSTR* value) {
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_BYREF | VT_BSTR;
  arg.pbstrVal = value;
  return arg;
}

}  // namespace platform
