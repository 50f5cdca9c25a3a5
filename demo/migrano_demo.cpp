// The demo's Migrano step, one stage per run (scripts/demo runs them in two Wine prefixes):
//   migrano_demo export <package folder>   writes the demo receipt printer's settings, exports
//                                          them with Migrano.exe from its dialog, removes them
//   migrano_demo import <export folder>    imports them unattended: Migrano.exe "-N"
//   "ExportInfo.ini" migrano_demo print                     prints through the restored settings
//   (beside the
//                                          simulated printer on the port those settings name)
// Folders are Unix paths (Wine's Z: drive). Stand-ins take the place of the control-object files.
#include <windows.h>

#include <cstdio>
#include <string>

#include "sim/sim_control.h"
#include "tests/support/control_object.h"
#include "tests/support/opos_registry.h"
#include "tests/tool/tool_driver.h"

using namespace testco;

namespace {

// The export, import and print stages run as separate processes and share only these names, so
// each stage must use the same alias and key.
constexpr char kPrinterAlias[] = "DemoReceipt";
constexpr char kPrinterKey[] = "Demo.Migrano.Printer";
// Written into the settings as the Port value, so the settings that are later restored name this
// port.
constexpr char kRestoredPort[] =
    "COM30";  // scripts/demo puts the printer there in the second prefix

// For example, "/tmp/pkg" becomes "Z:\tmp\pkg\". The trailing backslash is added because callers
// append file names directly.
std::string WindowsPath(std::string unixPath) {
  for (char& c : unixPath)
    if (c == '/') c = '\\';
  if (unixPath.back() != '\\') unixPath += '\\';
  return "Z:" + unixPath;
}

// Returns the running program's folder with its trailing backslash; for example,
// "C:\demo\migrano_demo.exe" gives "C:\demo\".
std::string OwnFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string full(path);
  return full.substr(0, full.find_last_of('\\') + 1);
}

// Keeps only the low byte of each wide character; the text compared with it below is plain ASCII.
std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += static_cast<char>(c);
  return narrow;
}

// Returns 1 as soon as one of the five program files fails to copy, before any settings are
// written.
int Export(const std::string& package) {
  const std::string here = OwnFolder();
  CreateDirectoryA(package.c_str(), nullptr);
  for (const char* file : {"Migrano.exe", "Serivo.dll", "Parivo.dll", "Usbivo.dll", "Netivo.dll"})
    if (!CopyFileA((here + file).c_str(), (package + file).c_str(), FALSE)) {
      std::printf("  cannot copy %s\n", file);
      return 1;
    }
  // Each control-object file name receives a copy of MigranoTestServer.dll; a failed copy here
  // does not stop the export.
  for (const char* control : {"OPOSPOSPrinter.ocx", "OPOSCashDrawer.ocx"})
    CopyFileA((here + "MigranoTestServer.dll").c_str(), (package + control).c_str(), FALSE);

  // The same list goes into both the printer's and the drawer's device key, so both name
  // kRestoredPort.
  const std::vector<RegistryValue> values = {RegistryValue::Number("Baudrate", 10),
                                             RegistryValue::Number("BitLength", 8),
                                             RegistryValue::Number("HandShake", 0),
                                             RegistryValue::Number("Parity", 0),
                                             RegistryValue::Number("Stop", 1),
                                             RegistryValue::Number("XonXoff", 0),
                                             RegistryValue::Text("Port", kRestoredPort),
                                             RegistryValue::Text("DeviceName", "ThermalReceipt")};
  // The checks short-circuit: the alias is written only after the printer key succeeds, and the
  // drawer key only after both of those.
  if (WriteDeviceKey("POSPrinter", kPrinterKey, "RecPrinter.POSPrinter.SO", values) !=
          ERROR_SUCCESS ||
      WriteAlias("POSPrinter", kPrinterAlias, kPrinterKey) != ERROR_SUCCESS ||
      WriteDeviceKey("CashDrawer", "Demo.Migrano.Drawer", "Standard.CashDrawer.SO", values) !=
          ERROR_SUCCESS) {
    std::printf("  cannot write the demo's settings\n");
    return 1;
  }
  std::printf("  settings: POSPrinter \"%s\" -> %s on %s\n", kPrinterAlias, kPrinterKey,
              kRestoredPort);

  // Starts as a failure, so a dialog that never appears, or any other results text, leaves 1.
  int rc = 1;
  {
    // The inner block ends the tool's lifetime before the settings below are removed.
    ToolProcess tool(package + "Migrano.exe", "");
    HWND main = tool.WaitForDialog(L"OPOS Export / Import Program V.1.20");
    if (main) {
      // Both classes; the package holds no inf files or setup programs to copy.
      PostMessageW(GetDlgItem(main, 1007), BM_SETCHECK, BST_CHECKED, 0);
      Press(main, 1004);
      HWND results = tool.WaitForDialog(L"Display Results");
      if (results) {
        const std::string text = Narrow(ControlText(results, 1008));
        std::printf("  Migrano export: %s\n", text.c_str());
        // Only this exact results text counts as a successful export.
        rc = text == "Save Successfully !!!" ? 0 : 1;
        Press(results, IDOK);
      }
      Sleep(300);
      Press(main, IDOK);
    }
    // The exit code is only printed here; unlike in Import, it does not affect the result.
    const DWORD code = tool.WaitForExit();
    std::printf("  Migrano.exe ended with %lu\n", static_cast<unsigned long>(code));
  }
  // Runs whether or not the export succeeded, so the import stage starts without these settings
  // and its check shows whether Migrano restored them.
  RemoveAlias("POSPrinter", kPrinterAlias);
  RemoveDeviceKey("POSPrinter", kPrinterKey);
  RemoveDeviceKey("CashDrawer", "Demo.Migrano.Drawer");
  return rc;
}

int Import(const std::string& folder) {
  // Both arguments are quoted, and the wait for exit is bounded at 60000 ms.
  ToolProcess tool(folder + "Migrano.exe", "\"-N\" \"ExportInfo.ini\"");
  const DWORD code = tool.WaitForExit(60000);
  std::printf("  Migrano.exe \"-N\" \"ExportInfo.ini\" ended with %lu\n",
              static_cast<unsigned long>(code));
  const DeviceLookup found = LookUpDevice("POSPrinter", kPrinterAlias);
  std::printf("  restored: POSPrinter \"%s\" -> %s (%s)\n", kPrinterAlias,
              found.physicalName.c_str(), found.progId.c_str());
  // Success needs exit code 0 and a device key found through the alias; the ProgID is only
  // printed.
  return code == 0 && found.deviceKeyFound ? 0 : 1;
}

int Print() {
  ComApartment com;
  ControlObject co(DeviceClass::POSPrinter);
  const OpenReport opened = co.Open(kPrinterAlias);
  std::printf("  Open \"%s\"             %ld\n", kPrinterAlias, opened.result);
  if (opened.result != 0) return 1;
  // The claim result is not checked before printing; it only enters the final result.
  long rc = co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)});
  std::printf("  ClaimDevice(3000)        %ld\n", rc);
  // Property 3 (DeviceEnabled) is set before PrintNormal.
  co.SetPropertyNumber(3, 1);  // DeviceEnabled
  const long printed = co.CallResultCode(
      "PrintNormal", {DispatchArg::Long(2),
                      DispatchArg::String("Printed through the settings Migrano restored\n")});
  std::printf("  PrintNormal              %ld\n", printed);
  // The results of release and close do not affect the return value.
  co.CallResultCode("ReleaseDevice");
  co.Close();
  // If the simulator cannot be reached, nothing more is printed and the result is unchanged.
  escpos::sim::SimControl sim;
  if (sim.Connect())
    for (const std::string& line : sim.Send("get printed").data)
      std::printf("  | %s\n", line.c_str());
  return rc == 0 && printed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string stage = argc > 1 ? argv[1] : "";
  // A value of 2 means no stage matched, as with an unknown stage or a missing folder; only then
  // is the usage text printed.
  int rc = 2;
  if (stage == "export" && argc > 2) rc = Export(WindowsPath(argv[2]));
  if (stage == "import" && argc > 2) rc = Import(WindowsPath(argv[2]));
  if (stage == "print") rc = Print();
  if (rc == 2) std::printf("usage: migrano_demo export|import <folder> | print\n");
  // Flushes so the buffered output is written before the process returns.
  std::fflush(stdout);
  return rc;
}
