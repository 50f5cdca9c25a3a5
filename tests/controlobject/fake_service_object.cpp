/*
 * Implements a scripted IDispatch service object and a COM class registration for it that lasts as
 * long as its owner. FakeServiceObject numbers its method names from 1 by position, logs each
 * Invoke as a RecordedCall with its arguments left to right, and computes a small answer per
 * method name that goes back as the VARIANT result. FakeClassRegistration writes the ProgID and
 * CLSID keys, then hands a Factory to CoRegisterClassObject. Each CreateInstance makes a fresh
 * object, and the registration keeps a reference to the newest one so a test can inspect it after
 * the client lets go. The destructor revokes the class object before releasing the factory and
 * that last object, then deletes the keys.
 */
#include "tests/controlobject/fake_service_object.h"

#include "tests/support/ansi_text.h"
#include "tests/support/control_object.h"

namespace testco_fake {

FakeServiceObject::FakeServiceObject(std::vector<std::string> methods, long version)
    : methods_(std::move(methods)), version_(version) {}

// Exact, case-sensitive match against every recorded call; false when nothing has been invoked
// yet.
bool FakeServiceObject::WasCalled(const std::string& method) const {
  for (const RecordedCall& c : calls_) {
    if (c.method == method) return true;
  }
  return false;
}

// Same numbering as GetIDsOfNames but case-sensitive: with methods {"Open", "DirectIO"},
// "DirectIO" gives 2 and "directio" gives DISPID_UNKNOWN.
DISPID FakeServiceObject::IdOf(const std::string& method) const {
  for (size_t i = 0; i < methods_.size(); ++i) {
    if (methods_[i] == method) return static_cast<DISPID>(i + 1);
  }
  return DISPID_UNKNOWN;
}

HRESULT FakeServiceObject::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  // IUnknown and IDispatch return the same pointer, so COM identity comparisons hold; AddRef gives
  // the caller its own reference.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FakeServiceObject::Release() {
  // The count is read into left before a possible delete, because refs_ is gone once the object
  // deletes itself.
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT FakeServiceObject::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

HRESULT FakeServiceObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  *info = nullptr;
  return DISP_E_BADINDEX;
}

// Only one name is accepted, so named arguments are refused. It is narrowed and matched
// case-insensitively: "directio" finds "DirectIO".
HRESULT FakeServiceObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (count != 1) return DISP_E_UNKNOWNNAME;
  std::string name = testco::NarrowToAnsi(names[0], wcslen(names[0]));
  for (size_t i = 0; i < methods_.size(); ++i) {
    if (_stricmp(methods_[i].c_str(), name.c_str()) == 0) {
      ids[0] = static_cast<DISPID>(i + 1);
      return S_OK;
    }
  }
  ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT FakeServiceObject::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                  VARIANT* result, EXCEPINFO*, UINT*) {
  // Valid DISPIDs run from 1 to methods_.size(); anything else, DISPID_UNKNOWN included, records
  // nothing.
  if (id < 1 || static_cast<size_t>(id) > methods_.size()) return DISP_E_MEMBERNOTFOUND;
  RecordedCall call;
  call.method = methods_[static_cast<size_t>(id - 1)];
  // DISPPARAMS stores arguments right to left, so with three arguments args[0] is read from
  // rgvarg[2].
  for (UINT i = 0; i < params->cArgs; ++i) {
    VARIANTARG& v = params->rgvarg[params->cArgs - 1 - i];
    RecordedArg a;
    a.vt = v.vt;
    // Only these five types keep a value; any other type is recorded with just its vt.
    if (v.vt == VT_I4) a.number = v.lVal;
    if (v.vt == (VT_BYREF | VT_I4)) a.number = *v.plVal;
    if (v.vt == VT_BSTR) a.text = testco::BstrToAnsi(v.bstrVal);
    if (v.vt == (VT_BYREF | VT_BSTR)) a.text = testco::BstrToAnsi(*v.pbstrVal);
    if (v.vt == VT_DISPATCH) a.object = v.pdispVal;
    call.args.push_back(a);
  }
  calls_.push_back(call);

  long answer = 0;
  // Any sink lookup that fails, or a missing sink because the argument count is not three, turns
  // the configured result into kOposNoService. The names that did resolve are still recorded.
  if (call.method == "OpenService") {
    // The real objects look the callbacks up on the dispatch they are given, one at a time.
    answer = openServiceResult_;
    IDispatch* sink = call.args.size() == 3 ? call.args[2].object : nullptr;
    for (const char* name : {"SODirectIO", "SOError", "SOOutputComplete", "SOStatusUpdate"}) {
      DISPID found = DISPID_UNKNOWN;
      if (sink && testco::LookUpName(sink, name, &found) == S_OK) {
        sinkNamesFound_.push_back(name);
      } else {
        answer = testco::kOposNoService;
      }
    }
  } else if (call.method == "GetPropertyNumber") {
    // The version is returned only for the single argument 8; any other call gives 0.
    answer = call.args.size() == 1 && call.args[0].number == 8 ? version_ : 0;
  } else if (call.method == "DirectIO" && params->cArgs == 3) {
    // Writes through both references so a test sees what comes back.
    VARIANTARG& data = params->rgvarg[1];
    VARIANTARG& text = params->rgvarg[0];
    if (data.vt == (VT_BYREF | VT_I4)) *data.plVal += 1;
    if (text.vt == (VT_BYREF | VT_BSTR)) {
      std::string longer = testco::BstrToAnsi(*text.pbstrVal) + "+reply";
      SysFreeString(*text.pbstrVal);
      *text.pbstrVal = testco::AnsiToBstr(longer);
    }
  }
  // After VariantInit the two setters return VT_EMPTY, and the other methods return answer as
  // VT_I4. Invoke returns S_OK for every valid DISPID.
  if (result) {
    VariantInit(result);
    if (call.method == "GetPropertyString") {
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(L"fake text");
    } else if (call.method != "SetPropertyNumber" && call.method != "SetPropertyString") {
      result->vt = VT_I4;
      result->lVal = answer;
    }
  }
  return S_OK;
}

class FakeClassRegistration::Factory : public IClassFactory {
 public:
  Factory(FakeClassRegistration* owner, std::vector<std::string> methods, long version)
      : owner_(owner), methods_(std::move(methods)), version_(version) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // The constructor's reference is not released here. It moves into owner_->last_, which releases
  // the previous object. If riid is unsupported, E_NOINTERFACE is returned and the object is still
  // kept.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    FakeServiceObject* created = new FakeServiceObject(methods_, version_);
    HRESULT hr = created->QueryInterface(riid, object);
    if (owner_->last_) owner_->last_->Release();
    owner_->last_ = created;  // keeps the creation reference
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  virtual ~Factory() = default;

 private:
  FakeClassRegistration* owner_;
  std::vector<std::string> methods_;
  long version_;
  // Starts at 1: the reference the registration holds through factory_.
  std::atomic<ULONG> refs_{1};
};

namespace {

// Sets the unnamed default value under HKLM, creating missing keys; the byte count includes the
// terminating null.
LONG SetDefault(const std::string& path, const std::string& text) {
  HKEY key = nullptr;
  LONG err = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                             &key, nullptr);
  if (err != ERROR_SUCCESS) return err;
  err = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
  return err;
}

}  // namespace

FakeClassRegistration::FakeClassRegistration(const std::string& progId, const CLSID& clsid,
                                             std::vector<std::string> methods, long version)
    : progId_(progId), clsid_(clsid) {
  // Created before any registry write so the destructor can always release factory_, even after an
  // early return.
  factory_ = new Factory(this, std::move(methods), version);
  const std::string clsidText = testco::ClsidText(clsid);
  // On failure ok_ stays false and cookie_ stays 0. The two keys point at each other: ProgID to
  // CLSID and CLSID to ProgID.
  if (SetDefault("Software\\Classes\\" + progId + "\\CLSID", clsidText) != ERROR_SUCCESS) return;
  if (SetDefault("Software\\Classes\\CLSID\\" + clsidText, progId) != ERROR_SUCCESS) return;
  ok_ = SUCCEEDED(
      CoRegisterClassObject(clsid, factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
}

FakeClassRegistration::~FakeClassRegistration() {
  // Revoking first drops COM's reference, so the Release below is the factory's last.
  if (cookie_) CoRevokeClassObject(cookie_);
  factory_->Release();
  if (last_) last_->Release();
  const std::string clsidText = testco::ClsidText(clsid_);
  // RegDeleteKeyA does not remove a key that still has subkeys, so the CLSID subkey goes first.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, ("Software\\Classes\\" + progId_ + "\\CLSID").c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, ("Software\\Classes\\" + progId_).c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, ("Software\\Classes\\CLSID\\" + clsidText).c_str());
}

}  // namespace testco_fake
