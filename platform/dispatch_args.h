#pragma once
// Argument holders for automation calls: each loads one incoming VARIANTARG into the C++ type a
// member function takes, and writes by-reference results back after the call. Clients differ in
// what they pass (C++: exact types; VB and script: VT_I2, VT_R8, VT_BOOL, VT_BSTR, or a
// by-reference VARIANT for a variable), so by-value arguments are coerced and by-reference ones are
// accepted either as the exact type or as a by-reference VARIANT.
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace platform {
namespace dispatch_detail {

class LongArg {
 public:
  HRESULT Load(VARIANTARG& arg);
  long Get() const { return value_; }
  void Store() {}

 private:
  long value_ = 0;
};

// A string argument, handed to the member as ANSI text.
class TextArg {
 public:
  HRESULT Load(VARIANTARG& arg);
  const char* Get() const { return text_.c_str(); }
  void Store() {}

 private:
  std::string text_;
};

// A dispatch pointer; the member gets it without an added reference (the caller keeps its own).
class DispatchArg {
 public:
  DispatchArg() { VariantInit(&held_); }
  ~DispatchArg() { VariantClear(&held_); }
  DispatchArg(const DispatchArg&) = delete;
  DispatchArg& operator=(const DispatchArg&) = delete;
  HRESULT Load(VARIANTARG& arg);
  IDispatch* Get() const { return held_.vt == VT_DISPATCH ? held_.pdispVal : nullptr; }
  void Store() {}

 private:
  VARIANT held_;
};

// A long passed by reference: VT_BYREF|VT_I4, or VT_BYREF|VT_VARIANT (which receives a VT_I4).
// Written back only when the method changed it: a variable it left alone keeps its value and type.
class LongRefArg {
 public:
  HRESULT Load(VARIANTARG& arg);
  long* Get() { return &value_; }
  void Store();

 private:
  long value_ = 0;
  long loaded_ = 0;
  LONG* plain_ = nullptr;
  VARIANT* variant_ = nullptr;
};

// A string passed by reference: VT_BYREF|VT_BSTR, or VT_BYREF|VT_VARIANT (which receives a BSTR).
// Written back only when the method changed it, so that text the ANSI code page cannot hold
// survives a method that does not answer through it.
class TextRefArg {
 public:
  HRESULT Load(VARIANTARG& arg);
  std::string* Get() { return &text_; }
  void Store();

 private:
  std::string text_;
  std::string loaded_;
  BSTR* plain_ = nullptr;
  VARIANT* variant_ = nullptr;
};

template <typename T>
struct ArgFor;  // only the parameter types below can appear in a dispatch map
template <>
struct ArgFor<long> {
  using type = LongArg;
};
template <>
struct ArgFor<const char*> {
  using type = TextArg;
};
template <>
struct ArgFor<IDispatch*> {
  using type = DispatchArg;
};
template <>
struct ArgFor<long*> {
  using type = LongRefArg;
};
template <>
struct ArgFor<std::string*> {
  using type = TextRefArg;
};

// Results: nothing is written when the caller passed no result VARIANT.
HRESULT StoreResult(long value, VARIANT* result);
HRESULT StoreResult(const std::string& value, VARIANT* result);

}  // namespace dispatch_detail
}  // namespace platform
