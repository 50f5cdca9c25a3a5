// What only the USB library shows, end to end through the USB test rig (its printer's path carries
// the serial tag 12): which USBSerialNumber finds the printer, one device shared by the printer
// and the drawer of a process with a second claimant of a side refused, and the transport's own
// debug log. Run through tests/support/run_sim_e2e.sh with the usb rig.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/control_object.h"
#include "tests/support/debugger_texts.h"
#include "tests/support/dll_registration.h"
#include "tests/support/e2e_rig.h"
#include "tests/support/opos_registry.h"
#include "tests/support/sim_e2e.h"

using namespace testco;

namespace {

const char kLogFolder[] = "C:\\OposDebug";

// The device paths the rig's SETUPAPI.DLL lists, as the rig set them.
std::string RigPaths() {
  char text[8192];
  const DWORD n = GetEnvironmentVariableA("USB_RIG_PATHS", text, sizeof text);
  return n > 0 && n < sizeof text ? std::string(text, n) : std::string();
}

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
  std::snprintf(path, sizeof path, "%s\\Usb-%d-%02d-%02d.txt", kLogFolder, t.wYear, t.wMonth,
                t.wDay);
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
    rigPaths_ = RigPaths();
    // A silent printer (not an unplugged one) is switched on straight at the simulator.
    ASSERT_TRUE(Sim().Do("set power on"));
    SimDo({"set cover closed", "set paper ok", "set identity ok", "clear"});
  }
  void TearDown() override {
    SetEnvironmentVariableA("USB_RIG_PATHS", rigPaths_.c_str());
    Sim().Do("set baud 0");
    Sim().Do("set power on");
    SimDo({"set cover closed", "set paper ok", "set identity ok"});
    RemoveDeviceKey("CashDrawer", DrawerKey());
    RemoveDeviceKey("POSPrinter", PrinterKey());
    RemoveLogFolder();
  }

  std::string rigPaths_;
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
    std::vector<RegistryValue> values =
        WithoutValue(RigValues("ThermalReceipt"), "USBSerialNumber");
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

// The events a process that holds the device (AClaimWhileAnotherProcessHoldsTheDevice...) and
// the test that started it signal each other with.
std::string HeldEventName() { return RunName("UsbE2E.OtherProcessHolds"); }
std::string DoneEventName() { return RunName("UsbE2E.OtherProcessMayGo"); }

// Run in a process of its own by the test below: claims the drawer, which opens the device, and
// holds it until that test says so.
TEST(UsbOtherProcess, DISABLED_HoldsTheDeviceWithItsDrawer) {
  HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, HeldEventName().c_str());
  HANDLE done = OpenEventA(SYNCHRONIZE, FALSE, DoneEventName().c_str());
  ASSERT_NE(nullptr, held);
  ASSERT_NE(nullptr, done);
  ControlObject drawer(DeviceClass::CashDrawer);
  ASSERT_EQ(0, OpenService(drawer, RigDrawerValues(DrawerSettings{})));
  ASSERT_EQ(0, Claim(drawer, 3000));
  SetEvent(held);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(done, 60000));
  EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(0, drawer.Close());
  CloseHandle(held);
  CloseHandle(done);
}

// Another process holds the device (its drawer is claimed there): a printer claimed here cannot
// open it, and the log says of each attempt that it began and failed, as for a device another
// program holds. Once that process lets go, the claim succeeds.
TEST_F(UsbE2E, AClaimWhileAnotherProcessHoldsTheDeviceLogsEachFailedAttempt) {
  ASSERT_TRUE(CreateDirectoryA(kLogFolder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, HeldEventName().c_str());
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, DoneEventName().c_str());
  ASSERT_NE(nullptr, held);
  ASSERT_NE(nullptr, done);
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string cmd = std::string("\"") + exe +
                    "\" --gtest_also_run_disabled_tests "
                    "--gtest_filter=UsbOtherProcess.DISABLED_HoldsTheDeviceWithItsDrawer";
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(
      CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  const HANDLE heldOrGone[] = {held, pi.hProcess};
  const DWORD woke = WaitForMultipleObjects(2, heldOrGone, FALSE, 60000);
  if (woke == WAIT_OBJECT_0) {
    const std::string before = ReadFileText(TodaysLogPath());
    ControlObject printer(DeviceClass::POSPrinter);
    ASSERT_EQ(0, OpenService(printer, RigValues("ThermalReceipt")));
    EXPECT_EQ(112, Claim(printer, 500));
    const std::string log = ReadFileText(TodaysLogPath()).substr(before.size());
    EXPECT_NE(std::string::npos, log.find("USB: Start InitPort = USB \r\n")) << log;
    EXPECT_NE(std::string::npos, log.find("USB: Start InitPort = USB \r\n - failed \r\n")) << log;
    SetEvent(done);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 60000));
    EXPECT_EQ(0, Claim(printer, 3000)) << "the device is free again";
    EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
  } else {
    ADD_FAILURE() << "the other process did not claim the device";
    SetEvent(done);
    WaitForSingleObject(pi.hProcess, 60000);
  }
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(0u, code) << "the other process's own checks";
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(held);
  CloseHandle(done);
}

// A claim's outcome at the service object, and how long it takes: a fault lasts the claim time
// (each probe asks for 1500 ms at most); a silent printer gets one more probe after it.
TEST_F(UsbE2E, ClaimOutcomesAndTheirTimes) {
  ASSERT_TRUE(CreateDirectoryA(kLogFolder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  struct Case {
    const char* what;
    bool impact;
    const char* fault;
    long result, extended;
    DWORD atLeastMs;
    const char* logLine;
  } const cases[] = {
      {"cover open", false, "set cover open", 106, 201, 1000, nullptr},
      {"paper end", false, "set paper end", 106, 203, 1000, nullptr},
      {"identity answer wrong twice", false, "set identity wrong", 106, 10007, 0,
       " - Id : Failed \r\n"},
      {"identity answer wrong once", false, "set identity wrong-once", 0, 0, 0,
       " - Id : Success \r\n"},
      {"silent: the window, then one more probe", false, "set power off", 106, 10007, 1000 + 1500,
       nullptr},
      // An impact printer is probed as a thermal one, without the identity question.
      {"impact printer", true, "clear", 0, 0, 0, " - Check : Success \r\n"},
      {"impact printer, cover open", true, "set cover open", 106, 201, 1000, nullptr},
      {"impact printer, silent", true, "set power off", 106, 10007, 1000 + 1500, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Straight to the simulator: through the rig, power means the plug.
    ASSERT_TRUE(Sim().Do("set power on"));
    SimDo({"set cover closed", "set paper ok", "set identity ok", "clear"});
    ASSERT_TRUE(Sim().Do(c.impact ? "set model impact" : "set model thermal"));
    ASSERT_TRUE(Sim().Do(c.fault));
    const std::string before = ReadFileText(TodaysLogPath());
    ControlObject co(DeviceClass::POSPrinter);
    ASSERT_EQ(0,
              OpenService(co, c.impact ? WithValue(RigValues("ThermalReceipt"),
                                                   RegistryValue::Text("DeviceName", "DotPrint30"))
                                       : RigValues("ThermalReceipt")));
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
    if (c.impact) {
      EXPECT_EQ(std::string::npos, log.find(" - Id : ", before.size())) << "no identity question";
    }
  }
  ASSERT_TRUE(Sim().Do("set model thermal"));
}

// A printer that loses its automatic status back without leaving the bus (switched off and on
// again, the device still listed) says nothing any more: the quiet status reads switch the
// setting on again, and status changes are seen again.
TEST_F(UsbE2E, APrinterThatLostItsStatusBackSettingGetsItAgain) {
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_EQ(0, OpenService(co, RigValues("ThermalReceipt")));
  ASSERT_EQ(0, Claim(co, 3000));
  co.SetPropertyNumber(3, 1);
  const auto statusBackOn = [this] {
    return Sim().Value("get state").find(" asb=0 ") == std::string::npos;
  };
  const auto within = [&co](DWORD ms, const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (!done()) {
      if (GetTickCount() - start > ms) return false;
      co.sink().WaitUntil([](const std::vector<SinkEvent>&) { return false; }, 50);
    }
    return true;
  };
  ASSERT_TRUE(within(10000, statusBackOn)) << "the claim switched status back on";
  // Straight to the simulator: the power, not the plug.
  ASSERT_TRUE(Sim().Do("set power off"));
  ASSERT_TRUE(Sim().Do("set power on"));
  ASSERT_FALSE(statusBackOn()) << "the printer came back without its setting";
  EXPECT_TRUE(within(10000, statusBackOn)) << "status back was never switched on again";
  // And the printer's status reaches the service object again.
  co.sink().ClearEvents();
  ASSERT_TRUE(Sim().Do("set cover open"));
  EXPECT_TRUE(co.sink().WaitUntil(
      [](const std::vector<SinkEvent>& events) {
        return std::any_of(events.begin(), events.end(), [](const SinkEvent& e) {
          return e.kind == SinkEventKind::StatusUpdate && e.value == 11;  // cover open
        });
      },
      10000))
      << "the open cover was not reported";
  ASSERT_TRUE(Sim().Do("set cover closed"));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// Discovery over the listed interfaces: one listed but never linked does not open (as one that
// another program holds); it is passed over for the next that qualifies, and alone it ends the
// claim with 112 after the claim time, nothing waiting on it.
TEST_F(UsbE2E, AListedPathThatDoesNotOpenIsPassedOver) {
  const std::string real = RigPaths();
  ASSERT_FALSE(real.empty());
  const std::string dead =
      "*\\\\?\\usb#vid_0525&pid_a700#sw00000099#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  struct Case {
    const char* what;
    std::string paths;
    DWORD serial;
    long claim;
  } const cases[] = {
      {"first listed does not open, the next is used", dead + "|" + real, 0, 0},
      {"the only one with its serial tag does not open", dead + "|" + real, 99, 112},
      {"nothing else listed", dead, 0, 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetEnvironmentVariableA("USB_RIG_PATHS", c.paths.c_str()));
    ControlObject co(DeviceClass::POSPrinter);
    ASSERT_EQ(0, OpenService(co, WithValue(RigValues("ThermalReceipt"),
                                           RegistryValue::Number("USBSerialNumber", c.serial))));
    const DWORD start = GetTickCount();
    EXPECT_EQ(c.claim, Claim(co, 1000));
    if (c.claim == 112) {
      EXPECT_GE(GetTickCount() - start, 900u) << "tried for the claim time";
    }
    co.CallResultCode("ReleaseDevice");
  }
}

// Hex of the bytes as the simulator gives them ("1B 40 0A").
std::vector<unsigned char> ParseHex(const std::string& text) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < text.size(); i += 3)
    out.push_back(static_cast<unsigned char>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

// BinaryConversion 1: each byte as two characters 0x30 + nibble.
std::string Nibbles(const std::vector<unsigned char>& bytes) {
  std::string s;
  for (unsigned char b : bytes) {
    s += static_cast<char>(0x30 + (b >> 4));
    s += static_cast<char>(0x30 + (b & 0x0F));
  }
  return s;
}

size_t CountOf(const std::vector<unsigned char>& hay, const std::vector<unsigned char>& needle) {
  size_t n = 0;
  for (auto it = hay.begin();
       (it = std::search(it, hay.end(), needle.begin(), needle.end())) != hay.end(); ++it)
    ++n;
  return n;
}

// Every byte value, then a 64 KB raster that the printer takes slowly (about 6 s), while status
// blocks that say the cover is open keep the status thread asking for automatic status back:
// both arrive once and whole, no status request inside them.
TEST_F(UsbE2E, EveryByteValueAndALargeRasterArriveWhole) {
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_EQ(0, OpenService(co, RigValues("ThermalReceipt")));
  ASSERT_EQ(0, Claim(co, 3000));
  co.SetPropertyNumber(3, 1);
  co.SetPropertyNumber(11, 1);  // BinaryConversion: nibbles
  ASSERT_TRUE(Sim().Do("set baud 115200"));
  ASSERT_TRUE(Sim().Do("clear"));

  std::vector<unsigned char> values(256);
  for (int i = 0; i < 256; ++i) values[i] = static_cast<unsigned char>(i);
  // GS v 0: 64 bytes by 1024 rows.
  std::vector<unsigned char> raster = {0x1D, 0x76, 0x30, 0x00, 0x40, 0x00, 0x00, 0x04};
  for (int i = 0; i < 65536; ++i) raster.push_back(static_cast<unsigned char>(i * 7 + i / 64));

  // The injector's own connection, made here so that a failure to make it fails the test.
  escpos::sim::SimControl side;
  ASSERT_TRUE(side.Connect()) << "the fault injector cannot reach the simulator";
  std::atomic<bool> printing{true};
  std::atomic<int> injected{0}, refused{0};
  std::thread faults([&] {
    // A block that says the cover is open: the status thread asks for status back at once.
    while (printing) {
      ++(side.Do("inject 30 00 00 00") ? injected : refused);
      Sleep(300);
    }
  });
  long data = 0;
  std::string text = Nibbles(values);
  data = static_cast<long>(text.size());
  const long first = co.CallResultCode(
      "DirectIO",
      {DispatchArg::Long(110), DispatchArg::LongRef(&data), DispatchArg::StringRef(&text)});
  text = Nibbles(raster);
  data = static_cast<long>(text.size());
  const long second = co.CallResultCode(
      "DirectIO",
      {DispatchArg::Long(110), DispatchArg::LongRef(&data), DispatchArg::StringRef(&text)});
  EXPECT_EQ(0, first);
  EXPECT_EQ(0, second);
  // A write ends while its last bytes are still on their way to the printer, and the status
  // thread asks for status back only between writes: the blocks keep coming until both are in.
  const std::vector<unsigned char> statusBack = {0x1D, 0x61, 0xFF};
  std::vector<unsigned char> got;
  const DWORD start = GetTickCount();
  do {
    Sleep(200);
    got = ParseHex(Sim().Value("get bytes", 30000));
  } while ((CountOf(got, raster) == 0 || CountOf(got, statusBack) == 0) &&
           GetTickCount() - start < 30000);
  printing = false;
  faults.join();
  EXPECT_EQ(0, refused.load()) << "blocks the simulator did not inject";
  EXPECT_GT(injected.load(), 0) << "no cover-open block was injected while the data went";
  EXPECT_EQ(1u, CountOf(got, values)) << "every byte value, once and in order";
  EXPECT_EQ(1u, CountOf(got, raster)) << "the raster, once and whole";
  EXPECT_GT(CountOf(got, statusBack), 0u) << "status back was asked for meanwhile";
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// A drawer claimed with no printer in the process shows the device that it can write, one NUL
// byte, and asks nothing more for its claim; its first reading of the sensor is told in the
// transport's log.
TEST_F(UsbE2E, ADrawerAloneIsClaimedWithOneNulAndLogsItsFirstSensorReading) {
  ASSERT_TRUE(CreateDirectoryA(kLogFolder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  struct Case {
    const char* what;
    long drawerClose;
    const char* setup;
    long drawerOpened;
    const char* logLine;  // after "USB: DrawerStatus Start"
  } const cases[] = {
      // No sensor: nothing is asked at all, so the NUL byte is all the printer gets.
      {"no sensor", 0, "set drawer closed", 0, nullptr},
      {"no sensor, silent printer", 0, "set power off", 0, nullptr},
      {"sensor, drawer closed", 1024, "set drawer closed", 0,
       " - DrawerOpened = FALSE : OpenLevel = 1 [16]\r\n"},
      {"sensor, drawer open", 1024, "set drawer open", 1,
       " - DrawerOpened = TRUE : OpenLevel = 1 [12] \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Sim().Do("set power on"));
    SimDo({"set sense low", "set drawer closed"});
    ASSERT_TRUE(Sim().Do(c.setup));
    ASSERT_TRUE(Sim().Do("clear"));
    const std::string before = ReadFileText(TodaysLogPath());
    ControlObject drawer(DeviceClass::CashDrawer);
    DrawerSettings settings;
    settings.drawerClose = c.drawerClose;
    ASSERT_EQ(0, OpenService(drawer, RigDrawerValues(settings)));
    ASSERT_EQ(0, Claim(drawer, 1000));
    EXPECT_EQ(c.drawerOpened, drawer.GetPropertyNumber(1001));
    // A printer switched off takes nothing in; the claim passes all the same.
    if (c.drawerClose == 0 && std::string(c.setup) != "set power off") {
      EXPECT_EQ(std::vector<unsigned char>{0x00}, ParseHex(Sim().Value("get bytes")))
          << "only the NUL byte went out";
    }
    EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
    const std::string log = ReadFileText(TodaysLogPath()).substr(before.size());
    const size_t started = log.find("USB: DrawerStatus Start \r\n");
    EXPECT_NE(std::string::npos, started) << log;
    if (c.logLine != nullptr && started != std::string::npos) {
      EXPECT_NE(std::string::npos, log.find(c.logLine, started)) << log;
    }
  }
  ASSERT_TRUE(Sim().Do("set power on"));
  ASSERT_TRUE(Sim().Do("set drawer closed"));
}

bool PowerStateBecomes(ControlObject& co, long state) {
  const DWORD start = GetTickCount();
  while (co.GetPropertyNumber(14) != state) {
    if (GetTickCount() - start > 10000) return false;
    co.sink().WaitUntil([](const std::vector<SinkEvent>&) { return false; }, 20);
  }
  return true;
}

// "[16-5-42]" at the start of a line -> "[h-m-s]".
std::string MaskTimes(const std::string& log) {
  std::string masked;
  for (size_t i = 0; i < log.size();) {
    if (log[i] == '[' && (i == 0 || log[i - 1] == '\n')) {
      const size_t close = log.find(']', i);
      if (close != std::string::npos) {
        masked += "[h-m-s]";
        i = close + 1;
        continue;
      }
    }
    masked += log[i++];
  }
  return masked;
}

// The transport's log of one claim, print, unplugging, replugging and release, clock times masked,
// against the recorded file (the bytes of each line, the blanks before CR LF included).
TEST_F(UsbE2E, TransportLogOfOneSessionMatchesTheRecordedLog) {
  ASSERT_TRUE(CreateDirectoryA(kLogFolder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  {
    ControlObject co(DeviceClass::POSPrinter);
    ASSERT_EQ(0, OpenService(co, RigValues("ThermalReceipt")));
    ASSERT_EQ(0, Claim(co, 3000));
    co.SetPropertyNumber(13, 1);  // PowerNotify
    co.SetPropertyNumber(3, 1);
    long data = 4;
    std::string text = "abc\n";
    EXPECT_EQ(0, co.CallResultCode("DirectIO", {DispatchArg::Long(110), DispatchArg::LongRef(&data),
                                                DispatchArg::StringRef(&text)}));
    // Unplugged and back: the status thread's reconnection writes no line of its own.
    ASSERT_TRUE(SwitchPrinter(false));
    EXPECT_TRUE(PowerStateBecomes(co, 2004));
    ASSERT_TRUE(SwitchPrinter(true));
    EXPECT_TRUE(PowerStateBecomes(co, 2001));
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  }
  const std::string masked = MaskTimes(ReadFileText(TodaysLogPath()));
  const std::string want = ReadFileText(USB_LOG_GOLDEN);
  ASSERT_FALSE(want.empty()) << USB_LOG_GOLDEN;
  if (masked != want)
    std::ofstream(std::string(USB_LOG_ACTUAL_FOLDER) + "usb_session_log.actual", std::ios::binary)
        << masked;
  EXPECT_EQ(want, masked);
}

// A drawer's session beside its printer: the transport's log of both port objects, clock times
// masked, then what the drawer's threads tell the debugger as they end (sorted: they end
// together), against the recorded file.
TEST_F(UsbE2E, DrawerSessionLogAndThreadTextsMatchTheRecordedLog) {
  ASSERT_TRUE(CreateDirectoryA(kLogFolder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  DebuggerTexts texts;
  {
    ControlObject printer(DeviceClass::POSPrinter);
    ControlObject drawer(DeviceClass::CashDrawer);
    ASSERT_EQ(0, OpenService(printer, RigValues("ThermalReceipt")));
    ASSERT_EQ(0, OpenService(drawer, RigDrawerValues(DrawerSettings{})));
    ASSERT_EQ(0, Claim(printer, 3000));
    ASSERT_EQ(0, Claim(drawer, 3000));
    EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
    EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
  }
  std::vector<std::string> exits = texts.Starting("THREAD : Exit Drawer");
  std::sort(exits.begin(), exits.end());
  std::string got = MaskTimes(ReadFileText(TodaysLogPath())) + "-- debugger --\n";
  for (const std::string& t : exits) got += t + "\n";
  const std::string want = ReadFileText(USB_DRAWER_LOG_GOLDEN);
  ASSERT_FALSE(want.empty()) << USB_DRAWER_LOG_GOLDEN;
  if (got != want)
    std::ofstream(std::string(USB_LOG_ACTUAL_FOLDER) + "usb_drawer_session_log.actual",
                  std::ios::binary)
        << got;
  EXPECT_EQ(want, got);
}

TEST_F(UsbE2E, WithoutTheLogFolderNothingIsWritten) {
  ControlObject printer(DeviceClass::POSPrinter);
  ASSERT_EQ(0, OpenService(printer, RigValues("ThermalReceipt")));
  ASSERT_EQ(0, Claim(printer, 3000));
  EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(kLogFolder));
}

}  // namespace
