// Self-registration writes exactly the class keys a COM client and the OPOS control objects
// follow, and removal takes them away again.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "tests/shell/deliverables.h"
#include "tests/shell/registry_view.h"

namespace {

using EntryFn = HRESULT(STDAPICALLTYPE*)();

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
  auto registerServer = reinterpret_cast<EntryFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
  auto unregisterServer = reinterpret_cast<EntryFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
  ASSERT_NE(registerServer, nullptr);
  ASSERT_NE(unregisterServer, nullptr);
  wchar_t loaded[MAX_PATH * 2] = {};
  GetModuleFileNameW(module, loaded, MAX_PATH * 2);

  EXPECT_EQ(SubKeys(classes, L""), std::set<std::wstring>{}) << "loading writes nothing";
  EXPECT_EQ(registerServer(), S_OK);
  EXPECT_EQ(SubKeys(classes, L""),
            (std::set<std::wstring>{L"CLSID", d.printerProgId, d.drawerProgId}));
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

INSTANTIATE_TEST_SUITE_P(Deliverables, RegistrationTest, ::testing::ValuesIn(kDeliverables),
                         DeliverableName());

}  // namespace
