// What only the USB library shows, end to end through the USB test rig (its printer's path carries
// the serial tag 12): which USBSerialNumber finds the printer, one device shared by the printer
// and the drawer of a process with a second claimant of a side refused, and the transport's own
// debug log. Run through tests/support/run_sim_e2e.sh with the usb rig.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/control_object.h"
#include "tests/support/dll_registration.h"
#include "tests/support/e2e_rig.h"
#include "tests/support/opos_registry.h"
#include "tests/support/sim_e2e.h"

using namespace testco;

namespace {

const char kLogFolder[] = "C:\\OposDebug";

std::string PrinterKey() { return RunName("UsbE2E.Printer"); }
std::string DrawerKey() { return RunName("UsbE2E.Drawer"); }

long OpenService(ControlObject& co, const std::vector<RegistryValue>& values) {
  const bool drawer = co.deviceClass() == DeviceClass::CashDrawer;
  return OpenRigDevice(co, drawer ? DrawerKey() : PrinterKey(), values);
}

long Claim(ControlObject& co, long timeoutMs) {
  return co.CallResultCode("ClaimDevice", {DispatchArg::Long(timeoutMs)});
}

std::string TodaysLogPath() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s\\Usb-%d-%02d-%02d.txt", kLogFolder, t.wYear, t.wMonth, t.wDay);
  return path;
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void RemoveLogFolder() {
  WIN32_FIND_DATAA found;
  const std::string pattern = std::string(kLogFolder) + "\\*";
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileA((std::string(kLogFolder) + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  RemoveDirectoryA(kLogFolder);
}

class UsbE2E : public SimE2E {
 protected:
  void SetUp() override {
    SimE2E::SetUp();
    if (HasFatalFailure()) return;
    RemoveLogFolder();
    // A silent printer (not an unplugged one) is switched on straight at the simulator.
    ASSERT_TRUE(Sim().Do("set power on"));
    SimDo({"set cover closed", "set paper ok", "set identity ok", "clear"});
  }
  void TearDown() override {
    Sim().Do("set power on");
    SimDo({"set cover closed", "set paper ok", "set identity ok"});
    RemoveDeviceKey("CashDrawer", DrawerKey());
    RemoveDeviceKey("POSPrinter", PrinterKey());
    RemoveLogFolder();
  }
};

// The rig's printer path carries the tag sw00000012.
TEST_F(UsbE2E, USBSerialNumberChoosesThePrinterByItsSerialTag) {
  struct Case {
    const char* what;
    bool present;
    DWORD serial;
    long claim;
  } const cases[] = {
      {"the printer's own serial number", true, 12, 0},
      {"0: any printer of the vendor and product", true, 0, 0},
      {"another serial number", true, 1024, 112},
      {"missing: serial 1024, not any printer", false, 0, 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RegistryValue> values = WithoutValue(RigValues("ThermalReceipt"), "USBSerialNumber");
    if (c.present) values.push_back(RegistryValue::Number("USBSerialNumber", c.serial));
    ControlObject co(DeviceClass::POSPrinter);
    ASSERT_EQ(0, OpenService(co, values));
    const DWORD start = GetTickCount();
    EXPECT_EQ(c.claim, Claim(co, 1000));
    if (c.claim == 112) {
      EXPECT_GE(GetTickCount() - start, 900u) << "tried for the claim time";
    }
    co.CallResultCode("ReleaseDevice");
  }
}

// Printer, then drawer: one device for both, told in the transport's log; a second printer is
// refused without a line of its own; the device closes with the last side, whichever it is.
TEST_F(UsbE2E, PrinterAndDrawerShareTheDeviceAndTheLogSaysSo) {
  ASSERT_TRUE(CreateDirectoryA(kLogFolder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ControlObject printer(DeviceClass::POSPrinter);
  ControlObject drawer(DeviceClass::CashDrawer);
  ControlObject second(DeviceClass::POSPrinter);
  ASSERT_EQ(0, OpenService(printer, RigValues("ThermalReceipt")));
  ASSERT_EQ(0, Claim(printer, 3000));
  ASSERT_EQ(0, OpenService(drawer, RigDrawerValues(DrawerSettings{})));
  ASSERT_EQ(0, Claim(drawer, 3000));

  const std::string beforeSecond = ReadFileText(TodaysLogPath());
  IDispatch* service = CreateFromLibrary(Rig().library->file, Rig().library->printerClsid);
  ASSERT_NE(nullptr, service);
  ASSERT_EQ(0, second.OpenCreated(service, PrinterKey()).result);
  service->Release();
  EXPECT_EQ(112, Claim(second, 500)) << "a second printer of the process";
  EXPECT_EQ(beforeSecond, ReadFileText(TodaysLogPath())) << "a refused side writes no line";

  // The drawer leaves first; the printer closes the device.
  EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
  const std::string log = ReadFileText(TodaysLogPath());
  for (const char* line :
       {"USB: Start InitPort = USB \r\n", "USB: InitPort success : count = 1 \r\n",
        "USB: Start Claim : timeout = 3000 \r\n", " - Check : Success \r\n", " - Id : Success \r\n",
        "USB: Claim success \r\n", " - Alread opened : count = 2 \r\n",
        "USB: ClosePort Start : count = 2 \r\n", "USB: ClosePort Start : count = 1 \r\n",
        "USB: ClosePort Success Count = 0 \r\n"})
    EXPECT_NE(std::string::npos, log.find(line)) << "missing: " << line << "\nlog:\n" << log;
  EXPECT_EQ(log.find("USB: ClosePort Success"), log.rfind("USB: ClosePort Success"))
      << "the device closes once, with the last side";

  // The device is free again: a new printer claims it.
  EXPECT_EQ(0, Claim(second, 3000));
  EXPECT_EQ(0, second.CallResultCode("ReleaseDevice"));
}

// A claim's outcome at the service object, and how long it takes: a fault lasts the claim time
// (each probe asks for 1500 ms at most); a silent printer gets one more probe after it.
TEST_F(UsbE2E, ClaimOutcomesAndTheirTimes) {
  ASSERT_TRUE(CreateDirectoryA(kLogFolder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  struct Case {
    const char* what;
    const char* fault;
    long result, extended;
    DWORD atLeastMs;
    const char* logLine;
  } const cases[] = {
      {"cover open", "set cover open", 106, 201, 1000, nullptr},
      {"paper end", "set paper end", 106, 203, 1000, nullptr},
      {"identity answer wrong twice", "set identity wrong", 106, 10007, 0, " - Id : Failed \r\n"},
      {"identity answer wrong once", "set identity wrong-once", 0, 0, 0, " - Id : Success \r\n"},
      {"silent: the window, then one more probe", "set power off", 106, 10007, 1000 + 1500, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Straight to the simulator: through the rig, power means the plug.
    ASSERT_TRUE(Sim().Do("set power on"));
    SimDo({"set cover closed", "set paper ok", "set identity ok", "clear"});
    ASSERT_TRUE(Sim().Do(c.fault));
    const std::string before = ReadFileText(TodaysLogPath());
    ControlObject co(DeviceClass::POSPrinter);
    ASSERT_EQ(0, OpenService(co, RigValues("ThermalReceipt")));
    const DWORD start = GetTickCount();
    EXPECT_EQ(c.result, Claim(co, 1000));
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(c.extended, co.GetPropertyNumber(7));
    EXPECT_GE(took, c.atLeastMs);
    EXPECT_LT(took, c.atLeastMs + 8000u);
    co.CallResultCode("ReleaseDevice");
    const std::string log = ReadFileText(TodaysLogPath());
    if (c.logLine != nullptr) {
      EXPECT_NE(std::string::npos, log.find(c.logLine, before.size())) << log.substr(before.size());
    }
  }
}

TEST_F(UsbE2E, WithoutTheLogFolderNothingIsWritten) {
  ControlObject printer(DeviceClass::POSPrinter);
  ASSERT_EQ(0, OpenService(printer, RigValues("ThermalReceipt")));
  ASSERT_EQ(0, Claim(printer, 3000));
  EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(kLogFolder));
}

}  // namespace
