#pragma once
// Calling a service-object method through IDispatch::Invoke with arguments built the way the OPOS
// control objects build them: VT_I4 for numbers and booleans (1 and 0), VT_BSTR for strings,
// VT_BYREF|VT_I4 and VT_BYREF|VT_BSTR for out-parameters, VT_DISPATCH for the callback object.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace testco {

struct CallResult {
  HRESULT hr = E_FAIL;
  VARTYPE type = VT_EMPTY;  // type of the value the method returned
  long number = 0;          // the result as a number (0 when it has none)
  std::string text;         // the result when it was a string
  UINT argError = 0;        // rgvarg index of the offending argument on DISP_E_TYPEMISMATCH
};

class DispatchArg;
// Calls method `id` with `args` (left to right) and writes the by-reference ones back.
CallResult InvokeMethod(IDispatch* object, DISPID id, const std::vector<DispatchArg>& args);

class DispatchArg {
 public:
  static DispatchArg Long(long value);
  static DispatchArg Bool(bool value);
  static DispatchArg String(const std::string& text);
  static DispatchArg LongRef(long* value);          // read before, written back after the call
  static DispatchArg StringRef(std::string* text);  // read before, written back after the call
  static DispatchArg Dispatch(IDispatch* object);   // passed without an extra reference

  enum class Kind { Long, String, LongRef, StringRef, Dispatch };
  Kind kind() const { return kind_; }

 private:
  friend CallResult InvokeMethod(IDispatch*, DISPID, const std::vector<DispatchArg>&);
  Kind kind_ = Kind::Long;
  long number_ = 0;
  std::string text_;
  long* numberOut_ = nullptr;
  std::string* textOut_ = nullptr;
  IDispatch* object_ = nullptr;
};

// One name per call, as the control objects resolve service-object methods.
HRESULT LookUpName(IDispatch* object, const char* name, DISPID* id);

}  // namespace testco
