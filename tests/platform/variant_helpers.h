/*
 * Builds VARIANT arguments the way automation clients pass them: scalars by value, strings as
 * BSTRs owned by the VARIANT, an omitted optional argument as VT_ERROR with DISP_E_PARAMNOTFOUND,
 * and by-reference forms that point at the caller's own storage. CallMethod takes the arguments
 * first-parameter-first, reverses them into DISPPARAMS and calls Invoke with no named arguments.
 * Text turns a returned BSTR back into a std::wstring.
 */
#pragma once
// Building automation arguments the way different clients pass them.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

inline VARIANT I4(long v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}
inline VARIANT I2(short v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I2;
  x.iVal = v;
  return x;
}
inline VARIANT R8(double v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_R8;
  x.dblVal = v;
  return x;
}
inline VARIANT Bool(bool v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BOOL;
  x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return x;
}
inline VARIANT Str(const wchar_t* v) {  // the VARIANT owns the BSTR: clear it
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BSTR;
  x.bstrVal = SysAllocString(v);
  return x;
}
inline VARIANT Empty() {
  VARIANT x;
  VariantInit(&x);
  return x;
}
inline VARIANT Missing() {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_ERROR;
  x.scode = DISP_E_PARAMNOTFOUND;
  return x;
}
// Only the pointer is stored, so the variable it points at must outlive the call that uses this
// VARIANT.
inline VARIANT RefVariant(VARIANT* v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BYREF | VT_VARIANT;
  x.pvarVal = v;
  return x;
}
inline VARIANT RefI4(LONG* v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BYREF | VT_I4;
  x.plVal = v;
  return x;
}
inline VARIANT RefI2(SHORT* v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BYREF | VT_I2;
  x.piVal = v;
  return x;
}
inline VARIANT RefBstr(BSTR* v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BYREF | VT_BSTR;
  x.pbstrVal = v;
  return x;
}
// The pointer is stored without AddRef, so the caller keeps its own reference for as long as the
// VARIANT is used.
inline VARIANT Disp(IDispatch* d) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_DISPATCH;
  x.pdispVal = d;
  return x;
}

// Calls a method with arguments in natural order (first parameter first).
inline HRESULT CallMethod(IDispatch* target, DISPID id, std::vector<VARIANT> args, VARIANT* result,
                          UINT* argErr = nullptr, WORD flags = DISPATCH_METHOD) {
  // Invoke's rgvarg lists arguments last-first: for args (a, b) the array is (b, a).
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                       static_cast<UINT>(reversed.size()), 0};
  // The result starts as VT_EMPTY, so a method that sets nothing leaves a clean VARIANT.
  if (result) VariantInit(result);
  return target->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, argErr);
}

// The copy takes SysStringLen characters, so embedded NULs survive, and a null BSTR gives an empty
// string.
inline std::wstring Text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }
