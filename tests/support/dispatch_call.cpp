/*
 * Wraps IDispatch::Invoke for method calls. DispatchArg records one argument by kind, and
 * InvokeMethod turns the list into VARIANTARGs and invokes. It then writes by-reference values
 * back to the caller's variables, frees what it allocated and folds the return value into a
 * CallResult. LookUpName resolves one name to a DISPID.
 */
#include "tests/support/dispatch_call.h"

#include "tests/support/ansi_text.h"

namespace testco {

DispatchArg DispatchArg::Long(long value) {
  DispatchArg a;
  a.kind_ = Kind::Long;
  a.number_ = value;
  return a;
}

// Booleans travel as VT_I4 1 or 0, not as VT_BOOL.
DispatchArg DispatchArg::Bool(bool value) { return Long(value ? 1 : 0); }

DispatchArg DispatchArg::String(const std::string& text) {
  DispatchArg a;
  a.kind_ = Kind::String;
  a.text_ = text;
  return a;
}

DispatchArg DispatchArg::LongRef(long* value) {
  DispatchArg a;
  a.kind_ = Kind::LongRef;
  a.numberOut_ = value;
  return a;
}

DispatchArg DispatchArg::StringRef(std::string* text) {
  DispatchArg a;
  a.kind_ = Kind::StringRef;
  a.textOut_ = text;
  return a;
}

DispatchArg DispatchArg::Dispatch(IDispatch* object) {
  DispatchArg a;
  a.kind_ = Kind::Dispatch;
  a.object_ = object;
  return a;
}

CallResult InvokeMethod(IDispatch* object, DISPID id, const std::vector<DispatchArg>& args) {
  CallResult result;
  if (object == nullptr) {
    result.hr = E_POINTER;
    return result;
  }
  const size_t n = args.size();
  // Storage the by-reference variants point into; sized up front so the pointers stay valid.
  std::vector<LONG> longs(n, 0);
  std::vector<BSTR> strings(n, nullptr);
  std::vector<VARIANTARG> variants(n);
  // longs and strings are indexed in argument order i while variants are reversed; with three
  // arguments the first one lands at rgvarg[2].
  for (size_t i = 0; i < n; ++i) {
    const DispatchArg& a = args[i];
    VARIANTARG& v = variants[n - 1 - i];  // automation passes arguments last to first
    VariantInit(&v);
    switch (a.kind_) {
      case DispatchArg::Kind::Long:
        v.vt = VT_I4;
        v.lVal = a.number_;
        break;
      case DispatchArg::Kind::String:
        v.vt = VT_BSTR;
        v.bstrVal = AnsiToBstr(a.text_);
        break;
      case DispatchArg::Kind::LongRef:
        longs[i] = a.numberOut_ ? *a.numberOut_ : 0;
        v.vt = VT_BYREF | VT_I4;
        v.plVal = &longs[i];
        break;
      case DispatchArg::Kind::StringRef:
        strings[i] = AnsiToBstr(a.textOut_ ? *a.textOut_ : std::string());
        v.vt = VT_BYREF | VT_BSTR;
        v.pbstrVal = &strings[i];
        break;
      case DispatchArg::Kind::Dispatch:
        v.vt = VT_DISPATCH;
        // There is no AddRef here and no release afterwards, since the variants are never cleared.
        v.pdispVal = a.object_;
        break;
    }
  }

  DISPPARAMS params = {};
  params.rgvarg = n ? variants.data() : nullptr;
  params.cArgs = static_cast<UINT>(n);
  VARIANT ret;
  VariantInit(&ret);
  EXCEPINFO excep = {};
  UINT argErr = 0;
  // Every call uses DISPATCH_METHOD; the EXCEPINFO strings are freed right after the call, unread.
  result.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &ret,
                             &excep, &argErr);
  result.argError = argErr;
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);

  // BSTRs of String arguments are freed here rather than by VariantClear; LongRef values are
  // copied back even when Invoke failed.
  for (size_t i = 0; i < n; ++i) {
    const DispatchArg& a = args[i];
    VARIANTARG& v = variants[n - 1 - i];
    if (a.kind_ == DispatchArg::Kind::String) {
      SysFreeString(v.bstrVal);
    } else if (a.kind_ == DispatchArg::Kind::LongRef) {
      if (a.numberOut_) *a.numberOut_ = longs[i];
    } else if (a.kind_ == DispatchArg::Kind::StringRef) {
      // The callee may have replaced the string; whatever is there now is ours to free.
      if (a.textOut_) *a.textOut_ = BstrToAnsi(strings[i]);
      SysFreeString(strings[i]);
    }
  }

  result.type = ret.vt;
  // A string result goes to text; any other non-empty result is coerced to VT_I4, and one that
  // cannot be coerced leaves number at 0.
  if (ret.vt == VT_BSTR) {
    result.text = BstrToAnsi(ret.bstrVal);
  } else if (ret.vt != VT_EMPTY) {
    VARIANT asLong;
    VariantInit(&asLong);
    if (SUCCEEDED(VariantChangeType(&asLong, &ret, 0, VT_I4))) result.number = asLong.lVal;
    VariantClear(&asLong);
  }
  VariantClear(&ret);
  return result;
}

HRESULT LookUpName(IDispatch* object, const char* name, DISPID* id) {
  *id = DISPID_UNKNOWN;
  // DISPID_UNKNOWN is set first, so any failure leaves it there, a null object included; wide
  // holds the name for the duration of the call.
  if (object == nullptr) return E_POINTER;
  std::wstring wide = WidenAnsi(name);
  LPOLESTR names[1] = {&wide[0]};
  return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, id);
}

}  // namespace testco
