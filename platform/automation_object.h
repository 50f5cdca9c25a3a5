#pragma once
// Base of the automation objects a library hands out: reference counting, QueryInterface for
// IUnknown, IDispatch and the class's own dispatch interface, and an IDispatch driven by a table
// of methods. DISPIDs are the 1-based positions in the table. Methods only (no dispatch
// properties); no type information is provided, names are resolved from the table.
//
// A class lists its methods as
//     const DispatchEntry kMap[] = { {"PrintNormal", DispatchTo<&CPOSPrinter::PrintNormal>}, ... };
// and the parameter and result types of each entry are taken from the member's signature.
// Parameters: long, const char* (a string), long* and std::string* (by reference, written back),
// IDispatch*. Results: long, std::string, or void.
//
// IDispatch is implemented by a nested object rather than inherited, so that a class can have
// methods named like IUnknown's (a service object's `Release`).
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/dispatch_args.h"

namespace platform {

class AutomationObject;

using DispatchThunk = HRESULT (*)(AutomationObject& object, DISPPARAMS& params, VARIANT* result,
                                  UINT* argErr);

struct DispatchEntry {
  const char* name;
  DispatchThunk invoke;
};

struct DispatchTable {
  const DispatchEntry* entries;
  size_t count;
};

class AutomationObject {
 public:
  AutomationObject(const AutomationObject&) = delete;
  AutomationObject& operator=(const AutomationObject&) = delete;

  IDispatch* GetIDispatch() { return &dispatch_; }  // no reference added
  ULONG ExternalAddRef();
  ULONG ExternalRelease();  // deletes the object at the last release
  HRESULT ExternalQueryInterface(REFIID iid, void** out);

  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids);
  HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, UINT* argErr);

 protected:
  // The new object holds one reference, owned by whoever created it.
  AutomationObject(REFIID dispatchIid, DispatchTable table);
  virtual ~AutomationObject();

 private:
  class Dispatch final : public IDispatch {
   public:
    explicit Dispatch(AutomationObject* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argErr) override;

   private:
    AutomationObject* owner_;
  };

  Dispatch dispatch_;
  LONG references_ = 1;
  IID dispatchIid_;
  DispatchTable table_;
};

namespace dispatch_detail {

template <typename Member>
struct MemberInvoker;

template <typename C, typename R, typename... A>
struct MemberInvoker<R (C::*)(A...)> {
  static_assert(std::is_base_of_v<AutomationObject, C>,
                "dispatch maps list members of automation objects");
  static_assert(std::is_void_v<R> || std::is_same_v<R, long> || std::is_same_v<R, std::string>,
                "a dispatch method returns long, std::string or nothing");

  template <R (C::*Method)(A...)>
  static HRESULT Call(AutomationObject& object, DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    return CallWith<Method>(object, params, result, argErr, std::index_sequence_for<A...>{});
  }

  template <R (C::*Method)(A...), size_t... I>
  static HRESULT CallWith(AutomationObject& object, DISPPARAMS& params, VARIANT* result,
                          UINT* argErr, std::index_sequence<I...>) {
    constexpr UINT kCount = sizeof...(A);
    if (params.cArgs != kCount) return DISP_E_BADPARAMCOUNT;
    std::tuple<typename ArgFor<A>::type...> args;
    HRESULT hr = S_OK;
    UINT failedSlot = 0;
    // rgvarg holds the arguments last first.
    auto load = [&](auto& holder, UINT position) {
      if (FAILED(hr)) return;
      const UINT slot = kCount - 1 - position;
      hr = holder.Load(params.rgvarg[slot]);
      if (FAILED(hr)) failedSlot = slot;
    };
    (void)load;
    (load(std::get<I>(args), static_cast<UINT>(I)), ...);
    if (FAILED(hr)) {
      if (argErr) *argErr = failedSlot;
      return hr;
    }
    C& self = static_cast<C&>(object);
    if constexpr (std::is_void_v<R>) {
      (self.*Method)(std::get<I>(args).Get()...);
      (std::get<I>(args).Store(), ...);
      if (result) VariantInit(result);
      return S_OK;
    } else {
      const R value = (self.*Method)(std::get<I>(args).Get()...);
      (std::get<I>(args).Store(), ...);
      return StoreResult(value, result);
    }
  }
};

}  // namespace dispatch_detail

// The dispatch entry point of one member function.
template <auto Method>
inline constexpr DispatchThunk DispatchTo =
    &dispatch_detail::MemberInvoker<decltype(Method)>::template Call<Method>;

template <size_t N>
constexpr DispatchTable MakeDispatchTable(const DispatchEntry (&entries)[N], size_t count = N) {
  return DispatchTable{entries, count < N ? count : N};
}

}  // namespace platform
