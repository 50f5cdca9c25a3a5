// The parallel library's status reporting end to end: the POSPrinter of Parivo through the test
// control object against the simulated printer on an LPT port. PowerNotify is 0 after opening,
// the printer's taking of data is reported whatever it says, a cover or paper fault reports the
// printer offline (2003) under PowerNotify 1, and a printer that stops taking data 2004.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/dialogs/dialog_script.h"
#include "tests/support/control_object.h"
#include "tests/support/sim_e2e.h"

using namespace testco;

namespace {

constexpr int kPowerNotify = 13, kPowerState = 14, kDeviceEnabled = 3, kResultCode = 6;
constexpr int kErrorString = 1008005, kAsyncMode = 8001, kClaimed = 1;

class ParallelStatusE2E : public SimPrinterE2E {
 protected:
  ParallelStatusE2E() : SimPrinterE2E("ParallelStatusE2E") {}

  void SetUp() override {
    SimPrinterE2E::SetUp();
    if (HasFatalFailure()) return;
    SimDo({"set plug on", "set flow on", "set cover closed", "set paper ok", "set power on",
           "clear"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(ERROR_SUCCESS, WriteEntry(RigValues("ThermalReceipt")));
  }

  // Open and claim; PowerNotify as given (-1: as the object opened it); enable.
  void OpenClaimEnable(ControlObject& co, int powerNotify) {
    ASSERT_EQ(0, co.Open(alias_).result);
    ASSERT_EQ(0, co.GetPropertyNumber(kPowerNotify)) << "PowerNotify after OpenService";
    ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    if (powerNotify >= 0) co.SetPropertyNumber(kPowerNotify, powerNotify);
    co.SetPropertyNumber(kDeviceEnabled, 1);
    ASSERT_EQ(0, co.GetPropertyNumber(kResultCode));
  }

  // The StatusUpdate data seen since `from`.
  std::vector<long> StatusSince(ControlObject& co, size_t from) {
    const std::vector<long> all = StatusData(co.sink().Events());
    return std::vector<long>(all.begin() + static_cast<long>(std::min(from, all.size())),
                             all.end());
  }

  // A cover opened at the printer and its report: a status pass after everything the test did
  // before, so every report of that comes in front of it. The cover is closed again after.
  void ReportACoverOpening(ControlObject& co, bool powerNotify) {
    ASSERT_TRUE(Sim().Do("set cover open"));
    ASSERT_TRUE(WaitForStatusTail(
        co, powerNotify ? std::vector<long>{11, 2003} : std::vector<long>{11}, 10000));
    ASSERT_TRUE(Sim().Do("set cover closed"));
    ASSERT_TRUE(WaitForStatusTail(
        co, powerNotify ? std::vector<long>{2001, 12} : std::vector<long>{12}, 10000));
  }
};

TEST_F(ParallelStatusE2E, EnablingAnOnlinePrinterReportsPowerThenCoverAndPaper) {
  struct Case {
    int powerNotify;
    std::vector<long> events;
  } const cases[] = {
      {0, {2001, 12, 26}},
      {1, {2001, 2001, 12, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.powerNotify);
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co, c.powerNotify);
    ASSERT_TRUE(WaitForStatusTail(co, c.events));
    ASSERT_NO_FATAL_FAILURE(ReportACoverOpening(co, c.powerNotify != 0));
    std::vector<long> want = c.events;
    for (long v : c.powerNotify ? std::vector<long>{11, 2003, 2001, 12} : std::vector<long>{11, 12})
      want.push_back(v);
    EXPECT_EQ(want, StatusSince(co, 0)) << "the enabling reported more than the printer's state";
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  }
}

TEST_F(ParallelStatusE2E, ACoverOpenReportsThePrinterOfflineAndItsClosingOnline) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co, 1);
  ASSERT_TRUE(WaitForStatusTail(co, {2001, 2001, 12, 26}));
  size_t seen = StatusData(co.sink().Events()).size();
  ASSERT_TRUE(Sim().Do("set cover open"));
  ASSERT_TRUE(WaitForStatusTail(co, {11, 2003}));
  EXPECT_EQ(2003, co.GetPropertyNumber(kPowerState));
  EXPECT_EQ((std::vector<long>{11, 2003}), StatusSince(co, seen));
  seen = StatusData(co.sink().Events()).size();
  ASSERT_TRUE(Sim().Do("set cover closed"));
  ASSERT_TRUE(WaitForStatusTail(co, {2001, 12}));
  EXPECT_EQ((std::vector<long>{2001, 12}), StatusSince(co, seen));
  EXPECT_EQ(2001, co.GetPropertyNumber(kPowerState));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// A printer that is silent and takes no data: after two failed writes in a row PowerState 2004
// with its text under PowerNotify 1, nothing under 0; on again, 2001.
TEST_F(ParallelStatusE2E, APrinterThatStopsTakingDataIsReportedOff) {
  for (const int powerNotify : {1, 0}) {
    SCOPED_TRACE(powerNotify);
    SetUp();
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co, powerNotify);
    ASSERT_TRUE(WaitForStatusTail(co, {12, 26}));
    const size_t seen = StatusData(co.sink().Events()).size();
    SimDo({"set power off", "set flow off"});
    if (powerNotify) {
      EXPECT_TRUE(WaitForStatusTail(co, {2004}, 10000));
      EXPECT_EQ(2004, co.GetPropertyNumber(kPowerState));
      EXPECT_EQ("An unrecoverable error has occurred.", co.GetPropertyString(kErrorString));
      // Synchronous output while the port reports the printer off is never taken as printed:
      // the port's code is the result.
      EXPECT_EQ(2002, co.CallResultCode("PrintNormal", {DispatchArg::Long(2),
                                                        DispatchArg::String("not taken\n")}));
      EXPECT_EQ(0, co.GetPropertyNumber(7));  // ResultCodeExtended
    } else {
      // The internal check fails once the port takes the printer as off; it writes nothing.
      EXPECT_TRUE(co.sink().WaitUntil(
          [&](const std::vector<SinkEvent>&) {
            return co.CallResultCode("CheckHealth", {DispatchArg::Long(1)}) != 0;
          },
          20000))
          << "the port did not take the printer as off";
    }
    SimDo({"set flow on", "set power on"});
    if (powerNotify) {
      EXPECT_TRUE(WaitForStatusTail(co, {2001}, 10000));
      EXPECT_EQ(2001, co.GetPropertyNumber(kPowerState));
    } else {
      // Back: the internal check passes again once the port sees the printer take data.
      EXPECT_TRUE(co.sink().WaitUntil(
          [&](const std::vector<SinkEvent>&) {
            return co.CallResultCode("CheckHealth", {DispatchArg::Long(1)}) == 0;
          },
          20000))
          << "the port did not take the printer as back";
      // The bound: a cover opened after the printer came back is reported by a later pass.
      ASSERT_NO_FATAL_FAILURE(ReportACoverOpening(co, false));
      EXPECT_EQ((std::vector<long>{11, 12}), StatusSince(co, seen))
          << "a printer off was reported under PowerNotify 0";
    }
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  }
}

// A printer reported off that comes back with its paper near end (or its cover open, or out of
// paper) sends only that block, never the online one: the block alone reports it back, and
// output goes through again. The printer stays silent otherwise, so nothing else can clear it.
TEST_F(ParallelStatusE2E, APrinterBackWithAFaultBlockIsNoLongerReportedOff) {
  struct Case {
    const char* what;
    const char* block;
    std::vector<long> tail;
    long print;
  };
  const Case cases[] = {
      {"paper near end", "14000300", {2001}, 0},
      {"cover open", "3C000000", {11, 2003}, 114},
      {"paper end", "1C000F0F", {24, 2003}, 114},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co, 1);
    ASSERT_TRUE(WaitForStatusTail(co, {2001, 2001, 12, 26}));
    SimDo({"set power off", "set flow off"});
    ASSERT_TRUE(WaitForStatusTail(co, {2004}, 10000));
    // It takes data again, and says nothing but its blocks.
    SimDo({"set flow on"});
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(Sim().Do(std::string("inject ") + c.block));
    EXPECT_TRUE(WaitForStatusTail(co, c.tail, 10000));
    EXPECT_NE(2004, co.GetPropertyNumber(kPowerState));
    EXPECT_EQ(c.print, co.CallResultCode("PrintNormal",
                                         {DispatchArg::Long(2), DispatchArg::String("back\n")}));
    SimDo({"set power on"});
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  }
}

// A Port that names a regular file is no port: the claim fails as for a port that cannot be
// opened, and the file keeps every byte it had.
TEST_F(ParallelStatusE2E, APortNamingARegularFileIsNotOpenedAndTheFileStaysAsItWas) {
  char dir[MAX_PATH] = {};
  ASSERT_NE(0u, GetTempPathA(sizeof dir, dir));
  const std::string path = std::string(dir) + RunName("parallel-port-file") + ".txt";
  const std::string content = "receipt archive: must stay as it is\r\n";
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  DWORD done = 0;
  WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &done, nullptr);
  CloseHandle(f);
  ASSERT_EQ(ERROR_SUCCESS,
            WriteEntry(WithValue(RigValues("ThermalReceipt"), RegistryValue::Text("Port", path))));
  {
    ControlObject co(DeviceClass::POSPrinter);
    ASSERT_EQ(0, co.Open(alias_).result);
    EXPECT_EQ(112, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
    EXPECT_EQ(0, co.GetPropertyNumber(kClaimed));
  }
  std::string after;
  f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  char buf[256];
  while (ReadFile(f, buf, sizeof buf, &done, nullptr) && done > 0) after.append(buf, done);
  CloseHandle(f);
  DeleteFileA(path.c_str());
  EXPECT_EQ(content, after);
}

// A pulled cable: the printer is gone, not switched off. The port's reads and writes fail, the
// printer is reported off (2004) and synchronous output is never taken as printed. The port
// that lost its printer this way cannot come back by itself: with the cable plugged in again a
// new claim prints.
TEST_F(ParallelStatusE2E, APulledCableIsReportedOffAndANewClaimPrintsOnceItIsBack) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co, 1);
  ASSERT_TRUE(WaitForStatusTail(co, {2001, 2001, 12, 26}));
  ASSERT_TRUE(Sim().Do("set plug off"));
  EXPECT_TRUE(WaitForStatusTail(co, {2004}, 10000));
  EXPECT_EQ(2004, co.GetPropertyNumber(kPowerState));
  EXPECT_EQ(2002, co.CallResultCode("PrintNormal",
                                    {DispatchArg::Long(2), DispatchArg::String("not taken\n")}));
  EXPECT_EQ(0, co.GetPropertyNumber(7));  // ResultCodeExtended
  // Queued output gets an Error (answered with Clear), never its OutputComplete.
  co.sink().SetErrorResponse(12);
  co.SetPropertyNumber(kAsyncMode, 1);
  EXPECT_EQ(
      0, co.CallResultCode("PrintNormal", {DispatchArg::Long(2), DispatchArg::String("queued\n")}));
  EXPECT_TRUE(co.sink().WaitUntil(
      [](const std::vector<SinkEvent>& all) {
        for (const SinkEvent& e : all)
          if (e.kind == SinkEventKind::Error) return true;
        return false;
      },
      10000));
  for (const SinkEvent& e : co.sink().Events()) {
    EXPECT_NE(SinkEventKind::OutputComplete, e.kind);
    if (e.kind == SinkEventKind::Error) {
      EXPECT_EQ(111, e.resultCode);
      EXPECT_EQ(100003, e.resultCodeExtended);
    }
  }
  co.SetPropertyNumber(kAsyncMode, 0);
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));

  ASSERT_TRUE(Sim().Do("set plug on"));
  ASSERT_TRUE(Sim().Do("clear"));
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  co.SetPropertyNumber(kDeviceEnabled, 1);
  EXPECT_EQ(0, co.CallResultCode("PrintNormal",
                                 {DispatchArg::Long(2), DispatchArg::String("back again\n")}));
  EXPECT_TRUE(Sim().Do("wait lines 1 5000"));
  EXPECT_EQ("back again", Sim().Value("get printed", 5000));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

std::string ReceivedBytes() {
  const std::string hex = Sim().Value("get bytes", 20000);
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 3)
    out.push_back(static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

// The level-2 test print arrives whole: nothing of the status thread's (its NUL probes, its
// requests) lands inside it.
TEST_F(ParallelStatusE2E, CheckHealthLevelsAndTheWholeTestPrint) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co, -1);
  ASSERT_TRUE(WaitForStatusTail(co, {2001, 12, 26}));
  const std::string print = std::string("\x1B\x40\x0A") + "Interactive HCheck!!\n" + "OPOS QXJ\n" +
                            "Service Object Version : 1.3\n" + "Device Name : ThermalP\n";
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(Sim().Do("clear"));
    EXPECT_EQ(0, co.CallResultCode("CheckHealth", {DispatchArg::Long(2)}));
    EXPECT_EQ("Last check was external.", co.GetPropertyString(1000001));
    std::string got;
    EXPECT_TRUE(co.sink().WaitUntil(
        [&](const std::vector<SinkEvent>&) {
          got = ReceivedBytes();
          return got.find(print) != std::string::npos;
        },
        5000))
        << "round " << round << ": " << got.size() << " bytes";
    Sleep(300);  // an idle pass between the rounds
  }
  EXPECT_EQ(0, co.CallResultCode("CheckHealth", {DispatchArg::Long(1)}));
  EXPECT_EQ(106, co.CallResultCode("CheckHealth", {DispatchArg::Long(4)}));
  ASSERT_TRUE(Sim().Do("set cover open"));
  ASSERT_TRUE(WaitForStatusTail(co, {11}));
  EXPECT_EQ(114, co.CallResultCode("CheckHealth", {DispatchArg::Long(2)}));
  EXPECT_EQ(201, co.GetPropertyNumber(7));  // ResultCodeExtended
  ASSERT_TRUE(Sim().Do("set cover closed"));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// The texts of a dialog's static controls (a message box's text is one of them).
std::string StaticTexts(HWND dialog) {
  std::string all;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[16] = {}, text[128] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") != 0) continue;
    GetWindowTextA(child, text, sizeof text);
    all += text;
  }
  return all;
}

// The interactive check's Start on a printer with its cover open shows the result in a message
// box, which the person at the dialog closes; the check ends with that result.
TEST_F(ParallelStatusE2E, AFailedStartOfTheInteractiveCheckShowsItsResult) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co, -1);
  ASSERT_TRUE(WaitForStatusTail(co, {2001, 12, 26}));
  ASSERT_TRUE(Sim().Do("set cover open"));
  ASSERT_TRUE(WaitForStatusTail(co, {11}));
  std::string shown;
  {
    DialogScript message(L"POSPrinter", {[&](HWND d) {
                           shown = StaticTexts(d);
                           SendMessageW(d, WM_COMMAND, IDOK, 0);
                         }});
    DialogScript check(L"CheckHealth", {[](HWND d) { Click(d, 1000); },
                                        // Queued: it may come while the message box is up.
                                        [](HWND d) { PostMessageW(d, WM_COMMAND, 1001, 0); }});
    EXPECT_EQ(114, co.CallResultCode("CheckHealth", {DispatchArg::Long(3)}));
    check.Stop();
    message.Stop();
    EXPECT_TRUE(message.AllStepsRan()) << "no message box";
    EXPECT_FALSE(message.Forced());
    EXPECT_FALSE(check.Forced());
  }
  EXPECT_EQ("POSPrinter can't use.\nResultCode : 114", shown);
  EXPECT_EQ(201, co.GetPropertyNumber(7));  // ResultCodeExtended
  ASSERT_TRUE(Sim().Do("set cover closed"));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

}  // namespace
