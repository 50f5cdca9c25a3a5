#pragma once
// A scripted service object for testing the control object itself: it offers the method names
// a test chooses, records every call with the variant types it arrived in, and answers
// OpenService the way the real objects do (looking up the callbacks on the sink it is given).
#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <string>
#include <vector>

namespace testco_fake {

struct RecordedArg {
  VARTYPE vt = VT_EMPTY;
  long number = 0;              // VT_I4 and VT_BYREF|VT_I4
  std::string text;             // VT_BSTR and VT_BYREF|VT_BSTR
  IDispatch* object = nullptr;  // VT_DISPATCH
};

struct RecordedCall {
  std::string method;
  std::vector<RecordedArg> args;  // left to right
};

class FakeServiceObject : public IDispatch {
 public:
  // DISPIDs are the 1-based positions in `methods`.
  FakeServiceObject(std::vector<std::string> methods, long version);  // reference count 1

  void SetOpenServiceResult(long result) { openServiceResult_ = result; }
  std::vector<RecordedCall> Calls() const { return calls_; }
  bool WasCalled(const std::string& method) const;
  DISPID IdOf(const std::string& method) const;  // DISPID_UNKNOWN when not offered
  // Callback names OpenService found on the sink it was given.
  const std::vector<std::string>& SinkNamesFound() const { return sinkNamesFound_; }
  ULONG References() const { return refs_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                   UINT* argErr) override;
  virtual ~FakeServiceObject() = default;

 private:
  std::vector<std::string> methods_;
  long version_;
  long openServiceResult_ = 0;
  std::atomic<ULONG> refs_{1};
  std::vector<RecordedCall> calls_;
  std::vector<std::string> sinkNamesFound_;
};

// Makes a FakeServiceObject creatable through COM under `progId` in this process: the ProgID and
// CLSID keys are written under HKLM\Software\Classes and a class object is registered with
// CoRegisterClassObject. Everything is undone when the registration goes.
class FakeClassRegistration {
 public:
  FakeClassRegistration(const std::string& progId, const CLSID& clsid,
                        std::vector<std::string> methods, long version);
  ~FakeClassRegistration();
  bool ok() const { return ok_; }
  // The last object the factory created (still referenced by the registration), or nullptr.
  FakeServiceObject* lastCreated() const { return last_; }

 private:
  class Factory;
  std::string progId_;
  CLSID clsid_;
  Factory* factory_ = nullptr;
  DWORD cookie_ = 0;
  bool ok_ = false;
  FakeServiceObject* last_ = nullptr;
  friend class Factory;
};

}  // namespace testco_fake
