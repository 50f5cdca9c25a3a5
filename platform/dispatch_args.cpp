/*
 * Loads automation arguments into the holders the dispatch thunks use, and writes by-reference
 * values and results back as VARIANTs. By-value holders resolve a variable reference, reject
 * omitted arguments and coerce with VariantChangeType. By-reference holders remember where the
 * value came from and what was loaded, so Store writes back only a changed value, into the same
 * place.
 */
#include "platform/dispatch_args.h"

#include "platform/ansi_text.h"

namespace platform {
namespace dispatch_detail {
namespace {

constexpr VARTYPE kVariantRef = VT_BYREF | VT_VARIANT;

// A script variable arrives as a by-reference VARIANT: the value is the one it points to.
HRESULT Resolve(VARIANTARG& arg, VARIANTARG** value) {
  *value = &arg;
  // Only a VT_BYREF|VT_VARIANT is followed, and only one level deep. Other by-reference types
  // reach VariantChangeType as they are.
  if (arg.vt == kVariantRef) {
    if (!arg.pvarVal) return DISP_E_BADVARTYPE;
    *value = arg.pvarVal;
  }
  if ((*value)->vt == VT_ERROR && (*value)->scode == DISP_E_PARAMNOTFOUND)
    return DISP_E_PARAMNOTOPTIONAL;  // an omitted argument: every parameter is required
  return S_OK;
}

// Coercion failures keep the codes that say more than "type mismatch".
HRESULT Coerce(VARIANT* out, VARIANTARG* in, VARTYPE type) {
  const HRESULT hr = VariantChangeType(out, in, 0, type);
  if (SUCCEEDED(hr)) return S_OK;
  // Example: a VT_R8 of 3e10 converted to VT_I4 keeps DISP_E_OVERFLOW, while text that is not a
  // number becomes DISP_E_TYPEMISMATCH.
  if (hr == DISP_E_OVERFLOW || hr == DISP_E_BADVARTYPE || hr == E_OUTOFMEMORY) return hr;
  return DISP_E_TYPEMISMATCH;
}

}  // namespace

HRESULT LongArg::Load(VARIANTARG& arg) {
  VARIANTARG* source = nullptr;
  HRESULT hr = Resolve(arg, &source);
  if (FAILED(hr)) return hr;
  VARIANT converted;
  VariantInit(&converted);
  hr = Coerce(&converted, source, VT_I4);
  if (FAILED(hr)) return hr;
  value_ = converted.lVal;
  return S_OK;
}

HRESULT TextArg::Load(VARIANTARG& arg) {
  VARIANTARG* source = nullptr;
  HRESULT hr = Resolve(arg, &source);
  if (FAILED(hr)) return hr;
  VARIANT converted;
  VariantInit(&converted);
  hr = Coerce(&converted, source, VT_BSTR);
  if (FAILED(hr)) return hr;
  text_ = AnsiFromBstr(converted.bstrVal);
  VariantClear(&converted);
  return S_OK;
}

HRESULT DispatchArg::Load(VARIANTARG& arg) {
  VARIANTARG* source = nullptr;
  HRESULT hr = Resolve(arg, &source);
  if (FAILED(hr)) return hr;
  // An empty or null value leaves held_ as VT_EMPTY, so Get hands the member a null pointer.
  if (source->vt == VT_EMPTY || source->vt == VT_NULL) return S_OK;  // no control object given
  return Coerce(&held_, source, VT_DISPATCH);
}

HRESULT LongRefArg::Load(VARIANTARG& arg) {
  VARIANTARG* target = &arg;
  if (arg.vt == kVariantRef) {
    if (!arg.pvarVal) return DISP_E_BADVARTYPE;
    target = arg.pvarVal;
    // A variable holding anything but a long reference is coerced into a copy, and an empty
    // variable starts at 0. Example: a script variable holding "7" loads as 7; if the method sets
    // 9, Store replaces it with a VT_I4 of 9.
    if (target->vt != (VT_BYREF | VT_I4)) {
      value_ = 0;
      if (target->vt != VT_EMPTY) {
        VARIANT converted;
        VariantInit(&converted);
        const HRESULT hr = Coerce(&converted, target, VT_I4);
        if (FAILED(hr)) return hr;
        value_ = converted.lVal;
      }
      loaded_ = value_;
      variant_ = target;
      return S_OK;
    }
  }
  // Reached for a direct argument, or for a variable that holds a VT_BYREF|VT_I4. The method works
  // on value_, and plain_ points at the caller's long.
  if (target->vt != (VT_BYREF | VT_I4)) return DISP_E_TYPEMISMATCH;
  if (!target->plVal) return DISP_E_BADVARTYPE;
  plain_ = target->plVal;
  value_ = loaded_ = *plain_;
  return S_OK;
}

void LongRefArg::Store() {
  // An unchanged value is never written, so a variable holding the string "7" stays a string.
  if (value_ == loaded_) return;
  if (plain_) {
    *plain_ = value_;
  } else if (variant_) {
    VariantClear(variant_);
    variant_->vt = VT_I4;
    variant_->lVal = value_;
  }
}

HRESULT TextRefArg::Load(VARIANTARG& arg) {
  VARIANTARG* target = &arg;
  if (arg.vt == kVariantRef) {
    if (!arg.pvarVal) return DISP_E_BADVARTYPE;
    target = arg.pvarVal;
    if (target->vt != (VT_BYREF | VT_BSTR)) {
      text_.clear();
      if (target->vt != VT_EMPTY) {
        VARIANT converted;
        VariantInit(&converted);
        const HRESULT hr = Coerce(&converted, target, VT_BSTR);
        if (FAILED(hr)) return hr;
        text_ = AnsiFromBstr(converted.bstrVal);
        VariantClear(&converted);
      }
      loaded_ = text_;
      variant_ = target;
      return S_OK;
    }
  }
  if (target->vt != (VT_BYREF | VT_BSTR)) return DISP_E_TYPEMISMATCH;
  if (!target->pbstrVal) return DISP_E_BADVARTYPE;
  plain_ = target->pbstrVal;
  text_ = AnsiFromBstr(*plain_);
  loaded_ = text_;
  return S_OK;
}

void TextRefArg::Store() {
  if ((!plain_ && !variant_) || text_ == loaded_) return;
  BSTR text = BstrFromAnsi(text_);
  if (!text) return;  // out of memory: the caller keeps its old value
  if (plain_) {
    // The caller's previous BSTR is freed before the pointer is replaced, and the caller then owns
    // the new string.
    SysFreeString(*plain_);
    *plain_ = text;
  } else {
    VariantClear(variant_);
    variant_->vt = VT_BSTR;
    variant_->bstrVal = text;
  }
}

HRESULT StoreResult(long value, VARIANT* result) {
  if (!result) return S_OK;
  VariantInit(result);
  result->vt = VT_I4;
  result->lVal = value;
  return S_OK;
}

HRESULT StoreResult(const std::string& value, VARIANT* result) {
  if (!result) return S_OK;
  VariantInit(result);
  BSTR text = BstrFromAnsi(value);
  // On allocation failure the result stays VT_EMPTY from VariantInit, and the thunk returns the
  // error to the caller.
  if (!text) return E_OUTOFMEMORY;
  result->vt = VT_BSTR;
  result->bstrVal = text;
  return S_OK;
}

}  // namespace dispatch_detail
}  // namespace platform
