#pragma once
// Calls methods of another automation object (the control object) by name. The pointer is held
// without a reference: the control object owns the service object and outlives it, and it is
// attached when the service is opened and detached when the service object goes away.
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

  void Attach(IDispatch* target) { target_ = target; }
  void Detach() { target_ = nullptr; }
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
