// The shipped 32-bit Migrano.exe, as an integrator moves settings from one till to the next: its
// export (the main dialog's button) saves both class keys with the shipped libraries, and the
// unattended import from the export folder ("-N") puts the keys back whole and registers the
// libraries where they lie; the moved printer entry then opens and claims through the serial
// library of the export folder. The control objects are outside the package: the suite's
// stand-in library plays them.
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/sim_control.h"
#include "tests/i386/smoke_device.h"
#include "tests/support/control_object.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"
#include "tests/support/service_libraries.h"
#include "tests/tool/tool_driver.h"

namespace {

using namespace testco;

constexpr DWORD kToolWaitMs = 120000;  // a Wine process under emulation takes its time to start
const wchar_t kMainCaption[] = L"OPOS Export / Import Program V.1.20";
const wchar_t kResultsCaption[] = L"Display Results";
constexpr int kResultText = 1008;
constexpr int kExportButton = 1004;
constexpr int kCashDrawerBox = 1007;
const char kClassKeys[][48] = {"SOFTWARE\\OLEforRetail\\ServiceOPOS\\POSPrinter",
                               "SOFTWARE\\OLEforRetail\\ServiceOPOS\\CashDrawer"};
const char kStubLogKey[] = "SOFTWARE\\MigranoTests";

// Every value under a key, by path below it: type and bytes.
using Snapshot = std::map<std::string, std::pair<DWORD, std::string>>;

void SnapshotInto(HKEY key, const std::string& prefix, Snapshot* out) {
  for (DWORD i = 0;; ++i) {
    char name[256];
    BYTE data[2048];
    DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
    if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &dataLength) !=
        ERROR_SUCCESS)
      break;
    (*out)[prefix + "|" + std::string(name, nameLength)] = {
        type, std::string(reinterpret_cast<char*>(data), dataLength)};
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameLength = sizeof name;
    if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    SnapshotInto(sub, prefix + "\\" + name, out);
    RegCloseKey(sub);
  }
}

Snapshot Take(const char* path) {
  Snapshot out;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  SnapshotInto(key, "", &out);
  RegCloseKey(key);
  return out;
}

std::string ClassesDefault(const std::string& path) {
  char value[MAX_PATH] = {};
  LONG size = sizeof value;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, path.c_str(), value, &size) != ERROR_SUCCESS)
    return "<missing>";
  return value;
}

std::string StubLog() {
  char log[4096] = {};
  DWORD size = sizeof log - 1;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, kStubLogKey, "Log", RRF_RT_REG_SZ, nullptr, log, &size) !=
      ERROR_SUCCESS)
    return "";
  return log;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The one folder a fresh export made in `folder` (named by its time stamp), or "".
std::string ExportFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + R"(????-??-??-??-??-??*)").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return "";
  std::string name;
  int count = 0;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      name = found.cFileName;
      ++count;
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return count == 1 ? folder + name + "\\" : "";
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Upper(std::string text) {
  if (!text.empty()) CharUpperA(&text[0]);
  return text;
}

TEST(ShippedTool, ExportThenUnattendedImportRestoresTheKeysAndRegistersTheLibraries) {
  ComApartment com;
  ASSERT_TRUE(SUCCEEDED(com.hr()));
  std::string bin = Env("I386_SHIPPED_BIN");
  ASSERT_FALSE(bin.empty()) << "I386_SHIPPED_BIN names no folder";
  if (bin.back() != '\\') bin += '\\';

  // The package as an integrator lays it out: the program and the libraries, shipped, side by
  // side; the control objects' files (stand-ins).
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string package =
      std::string(temp) + "migrano-package-" + std::to_string(GetTickCount()) + "\\";
  ASSERT_TRUE(CreateDirectoryA(package.c_str(), nullptr));
  const char* const shipped[] = {"Migrano.exe", "Serivo.dll", "Parivo.dll", "Usbivo.dll",
                                 "Netivo.dll"};
  for (const char* file : shipped)
    ASSERT_TRUE(CopyFileA((bin + file).c_str(), (package + file).c_str(), FALSE)) << file;
  for (const char* control : {"OPOSPOSPrinter.ocx", "OPOSCashDrawer.ocx"})
    ASSERT_TRUE(CopyFileA((ExecutableFolder() + "MigranoTestServer.dll").c_str(),
                          (package + control).c_str(), FALSE));

  // Something in each class key, so that the export has what to save: the printer a working
  // entry of the serial library on this run's simulated printer.
  const std::vector<i386_smoke::SmokeTarget> targets = i386_smoke::LoadTargets();
  const auto serial = std::find_if(targets.begin(), targets.end(), [](const auto& t) {
    return t.library && std::string(t.library->file) == "Serivo.dll";
  });
  ASSERT_NE(serial, targets.end()) << "no serial library among the targets";
  const std::vector<RegistryValue> printerValues =
      i386_smoke::DeviceValues(*serial, DeviceClass::POSPrinter);
  ASSERT_FALSE(printerValues.empty()) << "no simulated printer for " << serial->link;
  ASSERT_EQ(ERROR_SUCCESS, WriteDeviceKey("POSPrinter", "I386Smoke.Moved",
                                          serial->library->printerProgId, printerValues));
  ASSERT_EQ(ERROR_SUCCESS, WriteDeviceKey("CashDrawer", "I386Smoke.Moved", "X",
                                          {RegistryValue::Text("Port", "COM1")}));
  const Snapshot printers = Take(kClassKeys[0]), drawers = Take(kClassKeys[1]);

  {
    ToolProcess tool(package + "Migrano.exe", "");
    ASSERT_TRUE(tool.Started());
    HWND main = tool.WaitForDialog(kMainCaption, kToolWaitMs);
    ASSERT_NE(main, nullptr) << "no main dialog";
    SendMessageW(GetDlgItem(main, kCashDrawerBox), BM_SETCHECK, BST_CHECKED, 0);
    Press(main, kExportButton);
    HWND results = tool.WaitForDialog(kResultsCaption, kToolWaitMs);
    ASSERT_NE(results, nullptr) << "no results dialog";
    EXPECT_EQ(ControlText(results, kResultText), L"Save Successfully !!!");
    Press(results, IDOK);
    for (DWORD start = GetTickCount();
         tool.FindDialog(kResultsCaption) && GetTickCount() - start < kToolWaitMs;)
      Sleep(50);
    Press(main, IDOK);
    EXPECT_EQ(tool.WaitForExit(kToolWaitMs), 0u);
  }
  const std::string exported = ExportFolder(package);
  ASSERT_FALSE(exported.empty()) << "not exactly one export folder in " << package;
  for (const char* file :
       {"POSPrinter.export", "CashDrawer.export", "ExportInfo.ini", "Migrano.exe", "Serivo.dll",
        "Parivo.dll", "Usbivo.dll", "Netivo.dll", "OPOSPOSPrinter.ocx", "OPOSCashDrawer.ocx"})
    EXPECT_TRUE(Exists(exported + file)) << file;

  // The next till: other settings, the classes registered elsewhere.
  for (const char* cls : {"POSPrinter", "CashDrawer"}) {
    ASSERT_EQ(ERROR_SUCCESS,
              WriteDeviceKey(cls, "I386Smoke.Stale", "X", {RegistryValue::Text("Port", "COM9")}));
    ASSERT_EQ(ERROR_SUCCESS,
              WriteDeviceKey(cls, "I386Smoke.Moved", "X", {RegistryValue::Text("Port", "COM8")}));
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kStubLogKey);

  {
    ToolProcess tool(exported + "Migrano.exe", "\"-N\" \"ExportInfo.ini\"");
    ASSERT_TRUE(tool.Started());
    const DWORD code = tool.WaitForExit(kToolWaitMs);
    if (code != 0) {
      HWND shown = tool.FindDialog(kResultsCaption);
      const std::wstring text = shown ? ControlText(shown, kResultText) : L"no results dialog";
      ADD_FAILURE() << "exit code " << code << ": " << std::string(text.begin(), text.end());
    }
  }
  EXPECT_TRUE(Take(kClassKeys[0]) == printers)
      << "the POSPrinter class key differs from the exported one";
  EXPECT_TRUE(Take(kClassKeys[1]) == drawers)
      << "the CashDrawer class key differs from the exported one";
  EXPECT_EQ(StubLog(), "OPOSPOSPrinter.ocx;OPOSCashDrawer.ocx;");
  for (const ServiceLibrary& lib : kServiceLibraries) {
    SCOPED_TRACE(lib.file);
    for (const char* clsid : {lib.printerClsid, lib.drawerClsid})
      EXPECT_EQ(Upper(ClassesDefault(std::string("CLSID\\") + clsid + "\\InProcServer32")),
                Upper(exported + lib.file));
  }

  // The moved printer entry works again, through the library the import registered (a lambda:
  // a failed step ends only this check, and the registrations below are still put back).
  [&] {
    escpos::sim::SimControl sim;
    ASSERT_TRUE(sim.Connect(i386_smoke::SimAddress(serial->link))) << serial->link;
    for (const char* line :
         {"set cover closed", "set paper ok", "set power on", "set model thermal"})
      ASSERT_TRUE(sim.Do(line)) << line;
    ControlObject co(DeviceClass::POSPrinter);
    const OpenReport opened = co.Open("I386Smoke.Moved");
    ASSERT_EQ(kOposSuccess, opened.result) << OpenStepName(opened.step);
    EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(5000)}));
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
    EXPECT_EQ(0, co.Close());
  }();

  // Back to the shipped files in bin/ for whatever runs after.
  for (const ServiceLibrary& lib : kServiceLibraries)
    EXPECT_EQ(S_OK, RegisterDll(bin + lib.file)) << lib.file;
  for (const char* cls : {"POSPrinter", "CashDrawer"}) RemoveDeviceKey(cls, "I386Smoke.Moved");
}

}  // namespace
