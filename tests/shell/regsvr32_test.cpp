// regsvr32 registers and unregisters each library in the machine's own HKEY_CLASSES_ROOT. These
// cases hold the registration lock so that no other test sees the classes come and go.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <string>

#include "tests/shell/deliverables.h"
#include "tests/shell/registry_view.h"

namespace {

DWORD RunRegsvr32(const std::wstring& arguments) {
  std::wstring command = L"regsvr32.exe /s " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return 0xFFFFFFFF;
  DWORD code = 0xFFFFFFFE;
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

class Regsvr32Test : public ::testing::TestWithParam<Deliverable> {};

// A registration that was there before the test is put back afterwards.
TEST_P(Regsvr32Test, Regsvr32RegistersAndUnregisters) {
  const Deliverable& d = GetParam();
  const std::wstring path = LibraryPath(d.file);
  const bool wasRegistered = Exists(HKEY_CLASSES_ROOT, std::wstring(L"CLSID\\") + d.printerClsid);

  ASSERT_EQ(RunRegsvr32(L"\"" + path + L"\""), 0u);
  ExpectClassRegistered(HKEY_CLASSES_ROOT, d.printerProgId, d.printerClsid, d.apartment, path);
  ExpectClassRegistered(HKEY_CLASSES_ROOT, d.drawerProgId, d.drawerClsid, d.apartment, path);
  CLSID fromProgId = {};
  EXPECT_EQ(CLSIDFromProgID(d.printerProgId, &fromProgId), S_OK);
  EXPECT_TRUE(IsEqualCLSID(fromProgId, ToClsid(d.printerClsid)));

  // COM itself finds and loads the library through the registration, as a control object does.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  for (const wchar_t* progId : {d.printerProgId, d.drawerProgId}) {
    CLSID clsid = {};
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << Narrow(progId);
    IDispatch* object = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              S_OK)
        << Narrow(progId);
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"ClaimDevice")};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0x800, &id), S_OK);
    EXPECT_EQ(id, 8);
    object->Release();
  }
  CoUninitialize();

  ASSERT_EQ(RunRegsvr32(L"/u \"" + path + L"\""), 0u);
  ExpectClassGone(HKEY_CLASSES_ROOT, d.printerProgId, d.printerClsid);
  ExpectClassGone(HKEY_CLASSES_ROOT, d.drawerProgId, d.drawerClsid);

  if (wasRegistered) RunRegsvr32(L"\"" + path + L"\"");
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Regsvr32Test, ::testing::ValuesIn(kDeliverables),
                         DeliverableName());

}  // namespace
