#pragma once
// Calls methods of another automation object (the control object) by name. The object is held
// with a reference from Attach to Detach: a client may hand OpenService an event object that it
// lets go of at once (a script's temporary), and the events still have to reach it.
#include <windows.h>
#include <oleauto.h>

namespace platform {

class DispatchDriver {
 public:
  static constexpr LCID kLookupLocale = 0x0800;  // LOCALE_SYSTEM_DEFAULT

  DispatchDriver() = default;
  ~DispatchDriver() { Detach(); }
  DispatchDriver(const DispatchDriver&) = delete;
  DispatchDriver& operator=(const DispatchDriver&) = delete;

  void Attach(IDispatch* target);
  void Detach() { Attach(nullptr); }
  IDispatch* Target() const { return target_; }

  // One name per call. Fails when nothing is attached or the name is unknown.
  HRESULT LookUp(const wchar_t* name, DISPID* id) const;

  // A method call with the arguments in their natural order (first parameter first); `result`
  // may be null. Build the arguments with the helpers below.
  HRESULT Call(DISPID id, const VARIANTARG* args, UINT count, VARIANT* result = nullptr) const;

  static VARIANTARG Long(long value);
  static VARIANTARG LongRef(LONG* value);
  static VARIANTARG BstrRef(BSTR* value);

 private:
  IDispatch* target_ = nullptr;
};

}  // namespace platform
