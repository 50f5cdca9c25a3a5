// Self-registration writes exactly the class keys a COM client and the OPOS control objects
// follow, and removal takes them away again: called directly, and through regsvr32.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <set>
#include <string>

#include "tests/shell/deliverables.h"

namespace {

using EntryFn = HRESULT(STDAPICALLTYPE*)();

std::set<std::wstring> SubKeys(HKEY root, const std::wstring& path) {
  std::set<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.insert(name);
  }
  RegCloseKey(key);
  return names;
}

// Value name ("" for the default) -> text; non-string values show their type.
std::map<std::wstring, std::wstring> Values(HKEY root, const std::wstring& path) {
  std::map<std::wstring, std::wstring> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256, type = 0, bytes = 2048;
    wchar_t data[1024] = {};
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes) !=
        ERROR_SUCCESS)
      break;
    values[name] = type == REG_SZ ? std::wstring(data) : L"<type " + std::to_wstring(type) + L">";
  }
  RegCloseKey(key);
  return values;
}

bool Exists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Exactly the keys and values of one registered class, nothing more.
void ExpectClassRegistered(HKEY root, const wchar_t* progId, const wchar_t* clsid, bool apartment,
                           const std::wstring& path) {
  SCOPED_TRACE(Narrow(progId));
  const std::wstring classKey = std::wstring(L"CLSID\\") + clsid;
  using Keys = std::set<std::wstring>;
  using Vals = std::map<std::wstring, std::wstring>;
  EXPECT_EQ(SubKeys(root, progId), (Keys{L"CLSID"}));
  EXPECT_EQ(Values(root, progId), (Vals{{L"", progId}}));
  EXPECT_EQ(SubKeys(root, std::wstring(progId) + L"\\CLSID"), Keys{});
  EXPECT_EQ(Values(root, std::wstring(progId) + L"\\CLSID"), (Vals{{L"", clsid}}));
  EXPECT_EQ(SubKeys(root, classKey), (Keys{L"InProcServer32", L"ProgID"}));
  EXPECT_EQ(Values(root, classKey), (Vals{{L"", progId}}));
  EXPECT_EQ(SubKeys(root, classKey + L"\\ProgID"), Keys{});
  EXPECT_EQ(Values(root, classKey + L"\\ProgID"), (Vals{{L"", progId}}));
  EXPECT_EQ(SubKeys(root, classKey + L"\\InProcServer32"), Keys{});
  Vals server = Values(root, classKey + L"\\InProcServer32");
  EXPECT_EQ(lstrcmpiW(server[L""].c_str(), path.c_str()), 0)
      << Narrow(server[L""]) << " vs " << Narrow(path);
  server.erase(L"");
  EXPECT_EQ(server, apartment ? (Vals{{L"ThreadingModel", L"Apartment"}}) : Vals{});
}

void ExpectClassGone(HKEY root, const wchar_t* progId, const wchar_t* clsid) {
  EXPECT_FALSE(Exists(root, progId)) << Narrow(progId);
  EXPECT_FALSE(Exists(root, std::wstring(L"CLSID\\") + clsid)) << Narrow(clsid);
}

class RegistrationTest : public ::testing::TestWithParam<Deliverable> {};

// The library's view of HKEY_CLASSES_ROOT is redirected to a private key of this process, so
// other tests that register the same library are not disturbed.
TEST_P(RegistrationTest, RegisterWritesExactlyTheClassKeysAndUnregisterRemovesThem) {
  const Deliverable& d = GetParam();
  const std::wstring privatePath =
      L"Software\\ShellRegistrationTest-" + std::to_wstring(GetCurrentProcessId());
  HKEY classes = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, privatePath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &classes, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, classes), ERROR_SUCCESS);

  const std::wstring path = LibraryPath(d.file);
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  auto registerServer = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
  auto unregisterServer = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
  ASSERT_NE(registerServer, nullptr);
  ASSERT_NE(unregisterServer, nullptr);
  wchar_t loaded[MAX_PATH * 2] = {};
  GetModuleFileNameW(module, loaded, MAX_PATH * 2);

  EXPECT_EQ(SubKeys(classes, L""), std::set<std::wstring>{}) << "loading writes nothing";
  EXPECT_EQ(registerServer(), S_OK);
  EXPECT_EQ(SubKeys(classes, L""), (std::set<std::wstring>{L"CLSID", d.printerProgId, d.drawerProgId}));
  ExpectClassRegistered(classes, d.printerProgId, d.printerClsid, d.apartment, loaded);
  ExpectClassRegistered(classes, d.drawerProgId, d.drawerClsid, d.apartment, loaded);
  EXPECT_EQ(registerServer(), S_OK) << "registering again";
  ExpectClassRegistered(classes, d.printerProgId, d.printerClsid, d.apartment, loaded);

  EXPECT_EQ(unregisterServer(), S_OK);
  ExpectClassGone(classes, d.printerProgId, d.printerClsid);
  ExpectClassGone(classes, d.drawerProgId, d.drawerClsid);
  EXPECT_EQ(SubKeys(classes, L"CLSID"), std::set<std::wstring>{});
  EXPECT_EQ(unregisterServer(), S_OK) << "removing what is not there";

  // A registration that cannot be completed is reported and rolled back: the class keys go
  // under a volatile key, where no lasting key can be made, after the ProgID keys were written.
  HKEY volatileClsid = nullptr;
  ASSERT_EQ(RegDeleteKeyW(classes, L"CLSID"), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExW(classes, L"CLSID", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &volatileClsid, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(volatileClsid);
  EXPECT_EQ(registerServer(), static_cast<HRESULT>(0x80040201L)) << "SELFREG_E_CLASS";
  ExpectClassGone(classes, d.printerProgId, d.printerClsid);
  ExpectClassGone(classes, d.drawerProgId, d.drawerClsid);
  EXPECT_EQ(SubKeys(classes, L""), std::set<std::wstring>{L"CLSID"});
  EXPECT_EQ(unregisterServer(), S_OK);

  FreeLibrary(module);
  RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
  RegCloseKey(classes);
  RegDeleteTreeW(HKEY_CURRENT_USER, privatePath.c_str());
}

DWORD RunRegsvr32(const std::wstring& arguments) {
  std::wstring command = L"regsvr32.exe /s " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 0xFFFFFFFF;
  DWORD code = 0xFFFFFFFE;
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

// regsvr32 works on the machine's own HKEY_CLASSES_ROOT; a registration that was there before
// the test is put back afterwards.
TEST_P(RegistrationTest, Regsvr32RegistersAndUnregisters) {
  const Deliverable& d = GetParam();
  const std::wstring path = LibraryPath(d.file);
  const bool wasRegistered = Exists(HKEY_CLASSES_ROOT, std::wstring(L"CLSID\\") + d.printerClsid);

  ASSERT_EQ(RunRegsvr32(L"\"" + path + L"\""), 0u);
  ExpectClassRegistered(HKEY_CLASSES_ROOT, d.printerProgId, d.printerClsid, d.apartment, path);
  ExpectClassRegistered(HKEY_CLASSES_ROOT, d.drawerProgId, d.drawerClsid, d.apartment, path);
  CLSID fromProgId = {};
  EXPECT_EQ(CLSIDFromProgID(d.printerProgId, &fromProgId), S_OK);
  EXPECT_TRUE(IsEqualCLSID(fromProgId, ToClsid(d.printerClsid)));

  ASSERT_EQ(RunRegsvr32(L"/u \"" + path + L"\""), 0u);
  ExpectClassGone(HKEY_CLASSES_ROOT, d.printerProgId, d.printerClsid);
  ExpectClassGone(HKEY_CLASSES_ROOT, d.drawerProgId, d.drawerClsid);

  if (wasRegistered) RunRegsvr32(L"\"" + path + L"\"");
}

INSTANTIATE_TEST_SUITE_P(Deliverables, RegistrationTest, ::testing::ValuesIn(kDeliverables),
                         DeliverableName());

}  // namespace
