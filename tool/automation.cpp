/*
 * Serves one COM class from this program as a local server. ApplicationClassObject offers
 * ApplicationFactory to COM, and the factory makes ApplicationProxy objects. Each proxy tells the
 * AutomationHost when it is born and when its last reference goes, and says whether it was the
 * last live object. The proxies answer IDispatch but give no type information, names or members,
 * so a client can only hold one. g_liveObjects and g_proxies are shared by all proxies, and
 * DetachAutomationHost walks g_proxies so that a host which ends first is no longer called.
 * Register must follow construction, and destruction revokes the registration before dropping the
 * factory.
 */
#include "tool/automation.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tool {

// Its text form, made by ClsidText, names the class's keys under CLSID in the registry.
const CLSID kApplicationClsid = {
    0x01E504D6, 0x206C, 0x4D6F, {0x8E, 0xDC, 0x4E, 0x66, 0x03, 0x3B, 0x8E, 0xE4}};
const IID kApplicationDispatchIid = {
    0xAC1EA607, 0x8325, 0x419A, {0x80, 0xE0, 0xA4, 0x8D, 0x88, 0x59, 0x8E, 0x22}};

namespace {

// Counts proxies whose references have not yet fallen to zero; Release uses the step to zero to
// tell the host that the last object is gone.
LONG g_liveObjects = 0;
class ApplicationProxy;
// The objects alive now (all on the program's one apartment thread).
std::vector<ApplicationProxy*> g_proxies;

// An empty dispatch interface: no names, no members.
class ApplicationProxy final : public IDispatch {
 public:
  // The object starts with one reference, owned by whoever called new, and the host hears of it
  // before any client can use it.
  explicit ApplicationProxy(AutomationHost* host) : host_(host) {
    InterlockedIncrement(&g_liveObjects);
    g_proxies.push_back(this);
    if (host_) host_->ProxyCreated(this);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // The class's own dispatch IID is answered with the same IDispatch pointer as the two standard
    // IIDs.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, kApplicationDispatchIid)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) {
      // Decided before the host is called, so the flag it gets already counts this object as gone.
      const bool last = InterlockedDecrement(&g_liveObjects) == 0;
      // Removed from the list before the host is told and the object is deleted, so
      // DetachAutomationHost never walks over a freed proxy.
      g_proxies.erase(std::remove(g_proxies.begin(), g_proxies.end(), this), g_proxies.end());
      if (host_) host_->ProxyDestroyed(this, last);
      delete this;
    }
    return left;
  }
  // Only a proxy still linked to this host is cut off; a proxy linked to another host keeps it.
  void Detach(AutomationHost* host) {
    if (host_ == host) host_ = nullptr;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID,
                                          DISPID* ids) override {
    // Every requested name is marked unknown, as IDispatch asks when any name fails.
    for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  LONG references_ = 1;
  AutomationHost* host_;
};

class ApplicationFactory final : public IClassFactory {
 public:
  explicit ApplicationFactory(AutomationHost* host) : host_(host) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is refused, because the proxy cannot pass its IUnknown calls on to an outer
    // object.
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* proxy = new (std::nothrow) ApplicationProxy(host_);
    if (!proxy) return E_OUTOFMEMORY;
    // QueryInterface adds the client's reference and the Release below drops the one from new. For
    // an unsupported iid QueryInterface fails, the count falls from 1 to 0 and the proxy is
    // destroyed at once, so the host sees ProxyCreated and then ProxyDestroyed for it.
    const HRESULT hr = proxy->QueryInterface(iid, out);
    proxy->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    // A locked factory keeps the server process alive through COM's process reference count.
    if (lock) CoAddRefServerProcess();
    else CoReleaseServerProcess();
    return S_OK;
  }

 private:
  LONG references_ = 1;
  AutomationHost* host_;
};

bool SetKeyDefault(const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG rc =
      RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

std::string ClsidText() {
  wchar_t wide[40] = {};
  // The braced text form is 38 characters plus its terminator, so 40 wide characters hold it.
  StringFromGUID2(kApplicationClsid, wide, 40);
  std::string text;
  // Each wide character is narrowed by a cast; GUID text holds only braces, hex digits and dashes,
  // so nothing is lost.
  for (const wchar_t* c = wide; *c; ++c) text += static_cast<char>(*c);
  return text;
}

}  // namespace

void DetachAutomationHost(AutomationHost* host) {
  for (ApplicationProxy* proxy : g_proxies) proxy->Detach(host);
}

bool RegisterApplicationClass(const char* programPath) {
  const std::string clsid = ClsidText();
  const std::string progId = kApplicationProgId;
  // Quoted, so that a folder name with blanks cannot make COM start another program.
  const std::string server = std::string("\"") + programPath + "\"";
  // The keys are written in this order, and the chain stops at the first failure, leaving any keys
  // already written in place.
  return SetKeyDefault(progId, progId) && SetKeyDefault(progId + "\\CLSID", clsid) &&
         SetKeyDefault("CLSID\\" + clsid, progId) &&
         SetKeyDefault("CLSID\\" + clsid + "\\ProgID", progId) &&
         SetKeyDefault("CLSID\\" + clsid + "\\LocalServer32", server);
}

ApplicationClassObject::ApplicationClassObject(AutomationHost* host)
    : factory_(new ApplicationFactory(host)) {}

ApplicationClassObject::~ApplicationClassObject() {
  if (cookie_) CoRevokeClassObject(cookie_);
  // Revoked first, so that COM stops handing out the factory before this object's reference to it
  // is dropped.
  factory_->Release();
}

bool ApplicationClassObject::Register() {
  // With REGCLS_MULTIPLEUSE, every client creation goes through this one registration. The cookie
  // is what the destructor revokes with, and it stays 0 if registration fails.
  return SUCCEEDED(CoRegisterClassObject(kApplicationClsid, factory_, CLSCTX_LOCAL_SERVER,
                                         REGCLS_MULTIPLEUSE, &cookie_));
}

}  // namespace tool
