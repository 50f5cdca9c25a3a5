// Each service-object library as a control object uses it: class objects, unloading, the two
// dispatch maps with every name, DISPID and parameter type, and the version resource.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "tests/platform/variant_helpers.h"
#include "tests/shell/deliverables.h"

namespace {

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

// Loads the deliverable under test afresh for every test and keeps its two exported entry points,
// so each test talks to the library directly as a COM client would.
class LibraryTest : public ::testing::TestWithParam<Deliverable> {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(LibraryPath(GetParam().file).c_str());
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // module_ before freeing.
    ASSERT_NE(module_, nullptr) << "LoadLibrary error " << GetLastError();
    // Going through void* turns the FARPROC into the typed entry-point pointer without a direct
    // cast between unrelated function-pointer types.
    getClassObject_ = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    canUnloadNow_ = reinterpret_cast<CanUnloadNowFn>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
    ASSERT_NE(getClassObject_, nullptr);
    ASSERT_NE(canUnloadNow_, nullptr);
  }
  void TearDown() override {
    // Balances the LoadLibraryW in SetUp, so the library's load count returns to where it was
    // before the test.
    if (module_) FreeLibrary(module_);
  }

  IDispatch* Create(const wchar_t* clsid) {
    IClassFactory* factory = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; on failure the caller gets nullptr and asserts on that.
    EXPECT_EQ(
        getClassObject_(ToClsid(clsid), IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    if (!factory) return nullptr;
    IDispatch* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)),
              S_OK);
    // The factory is released once the object exists; the object alone keeps whatever it needs.
    factory->Release();
    return object;
  }

  HMODULE module_ = nullptr;
  GetClassObjectFn getClassObject_ = nullptr;
  CanUnloadNowFn canUnloadNow_ = nullptr;
};

TEST_P(LibraryTest, ServesOnlyItsOwnTwoClasses) {
  const Deliverable& d = GetParam();
  // Asks for plain IUnknown first and then queries for IClassFactory, so the factory must answer
  // both interfaces.
  for (const wchar_t* clsid : {d.printerClsid, d.drawerClsid}) {
    IUnknown* factory = nullptr;
    EXPECT_EQ(getClassObject_(ToClsid(clsid), IID_IUnknown, reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_NE(factory, nullptr);
    IClassFactory* same = nullptr;
    EXPECT_EQ(factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&same)), S_OK);
    IUnknown* outer = factory;  // aggregation is refused
    // Starting from a non-null value proves the refusal writes nullptr into the out pointer rather
    // than leaving it untouched.
    IUnknown* aggregated = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(same->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&aggregated)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    same->Release();
    factory->Release();
  }

  // Unknown classes, including the other libraries' classes.
  std::vector<std::wstring> foreign = {L"{00000000-0000-0000-0000-000000000000}",
                                       L"{96D4697E-5C7A-48DF-8A63-243C4D06297D}"};
  for (const Deliverable& other : kDeliverables) {
    // Files are compared by name, so the library's own two classes stay out of the foreign list.
    if (std::wstring(other.file) == d.file) continue;
    foreign.push_back(other.printerClsid);
    foreign.push_back(other.drawerClsid);
  }
  for (const std::wstring& clsid : foreign) {
    // Same non-null sentinel: a refused class must still null the out pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject_(ToClsid(clsid.c_str()), IID_IClassFactory, &out),
              CLASS_E_CLASSNOTAVAILABLE)
        << std::string(clsid.begin(), clsid.end());
    EXPECT_EQ(out, nullptr);
  }
}

TEST_P(LibraryTest, CanUnloadOnlyWhenNoObjectOrLockIsAlive) {
  const Deliverable& d = GetParam();
  // Nothing has been created yet, so unloading must be allowed before the first object exists.
  EXPECT_EQ(canUnloadNow_(), S_OK);
  for (const wchar_t* clsid : {d.printerClsid, d.drawerClsid}) {
    IDispatch* object = Create(clsid);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    // An AddRef and Release pair must leave the object alive and the library still pinned.
    object->AddRef();
    object->Release();
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    // A return of 0 means this was the last reference, after which the library may unload again.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(canUnloadNow_(), S_OK);
  }
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject_(ToClsid(d.printerClsid), IID_IClassFactory,
                            reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(canUnloadNow_(), S_OK) << "holding a factory does not keep the library";
  // Only an explicit lock pins the library; each LockServer(TRUE) must be matched by a
  // LockServer(FALSE) before unloading is allowed again.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_OK);
  factory->Release();
}

TEST_P(LibraryTest, ObjectsAnswerToTheirOwnDispatchInterface) {
  const Deliverable& d = GetParam();
  struct Case {
    const wchar_t* clsid;
    const wchar_t* ownIid;
    const wchar_t* otherIid;
  } cases[] = {{d.printerClsid, d.printerIid, d.drawerIid},
               {d.drawerClsid, d.drawerIid, d.printerIid}};
  for (const Case& c : cases) {
    IDispatch* object = Create(c.clsid);
    ASSERT_NE(object, nullptr);
    void* out = nullptr;
    EXPECT_EQ(object->QueryInterface(ToClsid(c.ownIid), &out), S_OK);
    if (out) static_cast<IUnknown*>(out)->Release();
    // out still holds the released pointer from the line above, but a refused query sets it anew.
    EXPECT_EQ(object->QueryInterface(ToClsid(c.otherIid), &out), E_NOINTERFACE);
    // Starts at 9 so that a reported 0 shows the method actually wrote the count.
    UINT count = 9;
    EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u) << "no type library is shipped";
    object->Release();
  }
}

// Arguments that only some parameter kinds accept; the row of results tells the kinds apart.
enum Probe { kText, kNumber, kLongRef, kTextRef, kProbeCount };
// For example, 'l' accepts kNumber and kLongRef, while 'L' accepts only kLongRef. Each kind
// therefore has its own row over the four probes, and a mismatch shows which kind the object
// really expects.
bool Accepts(char kind, Probe probe) {
  switch (kind) {
    case 'l': return probe == kNumber || probe == kLongRef;
    case 's': return true;
    case 'L': return probe == kLongRef;
    case 'S': return probe == kTextRef;
    default: return false;  // 'd'
  }
}

// Owns the storage that by-reference arguments point into, so it must outlive every call made with
// those arguments. Each slot is reused per parameter position.
struct ArgumentStore {
  LONG longs[8] = {};
  BSTR texts[8] = {};
  ~ArgumentStore() {
    for (BSTR t : texts) SysFreeString(t);
  }
  VARIANT Make(char kind, size_t slot) {
    switch (kind) {
      case 'l': return I4(1);
      case 's': return Str(L"text");
      case 'L': longs[slot] = 5; return RefI4(&longs[slot]);
      case 'S':
        // Frees the text made by an earlier probe in the same slot before allocating a new one.
        SysFreeString(texts[slot]);
        texts[slot] = SysAllocString(L"x");
        return RefBstr(&texts[slot]);
      default: return Disp(nullptr);
    }
  }
  VARIANT Make(Probe probe, size_t slot) {
    switch (probe) {
      case kText: return Str(L"abc");
      case kNumber: return I4(7);
      case kLongRef: return Make('L', slot);
      default: return Make('S', slot);
    }
  }
};

// Only plain texts are cleared; by-reference texts belong to the ArgumentStore and are freed by
// its destructor.
void Free(std::vector<VARIANT>& args) {
  for (VARIANT& v : args)
    if (v.vt == VT_BSTR) VariantClear(&v);
}

// Walks the method list in order and checks, for each exposed entry, its DISPID, a successful
// call, the result type, the exact parameter count and each parameter's kind. Entries at index
// exposed and beyond must be unknown names, and the first DISPID past the map must be rejected.
void CheckMap(IDispatch* object, const std::vector<MethodSignature>& methods, size_t exposed,
              const char* what) {
  for (size_t i = 0; i < methods.size(); ++i) {
    const MethodSignature& m = methods[i];
    const std::string name(m.name, m.name + wcslen(m.name));
    SCOPED_TRACE(std::string(what) + " " + name);
    LPOLESTR names[] = {const_cast<LPOLESTR>(m.name)};
    DISPID id = 0;
    const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0x800, &id);
    if (i >= exposed) {
      EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
      EXPECT_EQ(id, DISPID_UNKNOWN);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    // The map must number entries from 1 in list order; for example, the fifth entry gets DISPID
    // 5.
    ASSERT_EQ(id, static_cast<DISPID>(i + 1));

    // Called as a control object would: every method is built and answers by the object's
    // state, so only the result's type is checked here.
    const size_t count = strlen(m.params);
    ArgumentStore store;
    std::vector<VARIANT> args;
    for (size_t p = 0; p < count; ++p) args.push_back(store.Make(m.params[p], p));
    VARIANT result;
    ASSERT_EQ(
        CallMethod(object, id, args, &result, nullptr, DISPATCH_METHOD | DISPATCH_PROPERTYGET),
        S_OK);
    // A string result is expected to be empty on a freshly created object.
    if (m.result == 'l') {
      EXPECT_EQ(result.vt, VT_I4);
    } else if (m.result == 's') {
      ASSERT_EQ(result.vt, VT_BSTR);
      EXPECT_EQ(SysStringLen(result.bstrVal), 0u);
    } else {
      EXPECT_EQ(result.vt, VT_EMPTY);
    }
    VariantClear(&result);

    // The parameter count is exact.
    std::vector<VARIANT> more = args;
    more.push_back(I4(0));
    EXPECT_EQ(CallMethod(object, id, more, &result), DISP_E_BADPARAMCOUNT);
    if (count > 0) {
      std::vector<VARIANT> fewer(args.begin(), args.end() - 1);
      EXPECT_EQ(CallMethod(object, id, fewer, &result), DISP_E_BADPARAMCOUNT);
    }

    // Each parameter's kind, told apart by which probes it accepts.
    for (size_t p = 0; p < count; ++p) {
      for (int probe = 0; probe < kProbeCount; ++probe) {
        std::vector<VARIANT> probed = args;
        // Replaces one argument with a probe and leaves the others valid, so any mismatch can only
        // come from position p.
        probed[p] = store.Make(static_cast<Probe>(probe), p);
        UINT argErr = 999;
        const HRESULT got = CallMethod(object, id, probed, &result, &argErr);
        if (Accepts(m.params[p], static_cast<Probe>(probe))) {
          EXPECT_EQ(got, S_OK) << "parameter " << p + 1 << " probe " << probe;
        } else {
          EXPECT_EQ(got, DISP_E_TYPEMISMATCH) << "parameter " << p + 1 << " probe " << probe;
          // The index counts from the last argument. With three parameters, a mismatch in the
          // first (p = 0) is reported as 2.
          EXPECT_EQ(argErr, count - 1 - p) << "parameter " << p + 1 << " probe " << probe;
        }
        VariantClear(&result);
        // Frees the probe's plain text; the shared texts in args are left for Free.
        if (probed[p].vt == VT_BSTR) VariantClear(&probed[p]);
      }
    }
    Free(args);
  }
  // The first DISPID past the map; for example, 38 exposed entries make this 39.
  DISPID past = static_cast<DISPID>(exposed + 1);
  VARIANT result;
  EXPECT_EQ(CallMethod(object, past, {}, &result), DISP_E_MEMBERNOTFOUND) << what;
}

TEST_P(LibraryTest, DispatchMapsHaveEveryNameDispidAndParameterType) {
  const Deliverable& d = GetParam();
  IDispatch* printer = Create(d.printerClsid);
  ASSERT_NE(printer, nullptr);
  CheckMap(printer, kPrinterMethods, d.printerEntries, "printer");
  printer->Release();
  IDispatch* drawer = Create(d.drawerClsid);
  ASSERT_NE(drawer, nullptr);
  CheckMap(drawer, kDrawerMethods, d.drawerEntries, "drawer");
  drawer->Release();
}

// The query puts the language and code page as four hex digits each, so language 1033 appears as
// "0409".
std::wstring VersionString(const std::vector<BYTE>& block, WORD language, WORD codePage,
                           const wchar_t* name) {
  wchar_t query[128];
  swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", language, codePage, name);
  void* value = nullptr;
  UINT length = 0;
  // Returns a marker instead of failing, so a missing field shows up as a readable mismatch in the
  // loop's EXPECT_EQ.
  if (!VerQueryValueW(block.data(), query, &value, &length) || !value) return L"<missing>";
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST_P(LibraryTest, VersionResourceNamesTheDeliverable) {
  const Deliverable& d = GetParam();
  const std::wstring path = LibraryPath(d.file);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(99, 2)));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(4, 9)));
  EXPECT_EQ(fixed->dwProductVersionMS, static_cast<DWORD>(MAKELONG(99, 2)));
  EXPECT_EQ(fixed->dwProductVersionLS, static_cast<DWORD>(MAKELONG(4, 9)));

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // The translation table is in bytes; one language and code-page pair of two WORDs needs at least
  // 4.
  ASSERT_GE(length, 4u);
  EXPECT_EQ(translation[0], 1033);

  // Assumes the description is at least four characters long; the trailing four characters are cut
  // off.
  std::wstring internalName = d.fileDescription;
  internalName.resize(internalName.size() - 4);  // less " DLL"
  const struct {
    const wchar_t* field;
    std::wstring expected;
  } fields[] = {
      {L"CompanyName", L"KALDO"},
      {L"FileDescription", d.fileDescription},
      {L"InternalName", internalName},
      {L"OriginalFilename", std::wstring(d.name) + L".DLL"},
      {L"ProductName", std::wstring(d.name) + L" Dynamic Link Library"},
  };
  for (const auto& f : fields)
    EXPECT_EQ(VersionString(block, translation[0], translation[1], f.field), f.expected)
        << std::string(f.field, f.field + wcslen(f.field));
}

// Runs every test once per entry of kDeliverables, naming each instance with DeliverableName after
// the deliverable's name.
INSTANTIATE_TEST_SUITE_P(Deliverables, LibraryTest, ::testing::ValuesIn(kDeliverables),
                         DeliverableName());

}  // namespace
