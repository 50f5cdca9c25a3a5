// The Ethernet library against the simulated printer on TCP 127.0.0.1: what only a network
// printer shows (the connection's life, the two sets of status-back values, an address written
// with leading zeros). The printer, output and drawer suites run against it as well (tcp rig).
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/network/network_printer_e2e.h"
#include "tests/output-barcode/hex.h"
#include "tests/picture/picture_fixtures.h"
#include "tests/printer-graphics/graphics_fixtures.h"
#include "tests/support/control_object.h"
#include "tests/support/debugger_texts.h"
#include "tests/support/e2e_rig.h"
#include "tests/support/opos_registry.h"
#include "tests/support/sim_e2e.h"
#include "transport/protocol/clean_start.h"

using namespace testco;

namespace {

constexpr long kPowerState = 14, kResultCodeExtended = 7, kAsyncMode = 8001;
const std::string kStatusBackOn = "\x1d\x61\xff";

// Numbered lines of `width` characters, each ending in a line feed.
std::vector<std::string> NumberedLines(const char* stem, int count, size_t width) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    char head[32];
    std::snprintf(head, sizeof head, "%s %04d ", stem, i);
    std::string line = head;
    while (line.size() < width) line += static_cast<char>('a' + line.size() % 26);
    lines.push_back(line);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// A number from the environment, for the longer runs a person asks for; `fallback` otherwise.
long FromEnvironment(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// The Winsock start-ups of this process not cleaned up yet: each WSACleanup succeeds while one
// is left. Counted by cleaning them all up and making as many again; the last clean-up ends the
// process's sockets, so the simulator's control connection is closed first and made again after.
int WinsockStartups() {
  testco::Sim().Close();
  int n = 0;
  while (WSACleanup() == 0) ++n;
  WSADATA data;
  for (int i = 0; i < n; ++i) WSAStartup(MAKEWORD(2, 2), &data);
  testco::Sim().Connect();
  return n;
}

// `bytes` without the switches of automatic status back on, and how many there were.
std::string WithoutStatusBackOn(std::string bytes, int* removed) {
  *removed = 0;
  for (size_t at; (at = bytes.find(kStatusBackOn)) != std::string::npos; ++*removed)
    bytes.erase(at, kStatusBackOn.size());
  return bytes;
}

class NetworkE2E : public NetworkPrinterE2E {
 protected:
  NetworkE2E() : NetworkPrinterE2E("NetworkE2E") {}
  void SetUp() override {
    NetworkPrinterE2E::SetUp();
    if (HasFatalFailure()) return;
    // Each case starts from a printer that reads at once, with no window, as a thermal model.
    SimDo({"set asbvalues interface", "set stall off", "set baud 0", "set window 0",
           "set model thermal"});
  }
  // The bytes the printer received since the last clear, once it read everything sent.
  static std::string SettledBytes() {
    std::string count = Sim().Value("get count");
    for (int still = 0, i = 0; still < 3 && i < 200; ++i) {
      Sleep(100);
      const std::string now = Sim().Value("get count");
      still = now == count ? still + 1 : 0;
      count = now;
    }
    const std::vector<uint8_t> b = hexBytes(Sim().Value("get bytes"));
    return std::string(b.begin(), b.end());
  }
};

// Cover open and paper end reach the application from either set of status-back values.
TEST_F(NetworkE2E, BothSetsOfStatusBackValuesAreReported) {
  for (const char* values : {"interface", "network"}) {
    SCOPED_TRACE(values);
    SetUp();
    ASSERT_TRUE(Sim().Do(std::string("set asbvalues ") + values));
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co);
    const struct {
      const char* command;
      long status;
    } steps[] = {
        {"set cover open", 11},
        {"set cover closed", 12},
        {"set paper end", 24},
        {"set paper ok", 26},
    };
    for (const auto& s : steps) {
      ASSERT_TRUE(Sim().Do(s.command)) << s.command;
      EXPECT_TRUE(WaitForStatusTail(co, {s.status})) << s.command;
    }
    EXPECT_EQ(2001, co.GetPropertyNumber(kPowerState)) << "a fault is no power off";
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  }
}

// The printer goes away: output is refused with the power state (2004, extended 0) and the
// application hears 2004; when it is back the library connects again by itself and output
// goes, without a new claim.
TEST_F(NetworkE2E, APrinterThatWentAwayComesBackWithoutANewClaim) {
  const long before = Accepted();
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  ASSERT_EQ(before + 1, Accepted());
  ASSERT_TRUE(Sim().Do("set power off"));
  ASSERT_TRUE(WaitForStatusTail(co, {2004}));
  EXPECT_EQ(2004, Print(co, "lost\n"));
  EXPECT_EQ(0, co.GetPropertyNumber(kResultCodeExtended));
  ASSERT_TRUE(Sim().Do("set power on"));
  ASSERT_TRUE(WaitForStatusTail(co, {2001}, 10000));
  EXPECT_EQ(before + 2, Accepted()) << "one reconnection";
  ASSERT_TRUE(Sim().Do("clear"));
  EXPECT_EQ(0, Print(co, "back\n"));
  EXPECT_TRUE(Sim().Do("wait lines 1 5000"));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// ---- the connection lost under a writer ----

// Calls `call` until it answers 0, at most `bound` ms: the calls it took, or -1.
int TriesUntilSuccess(const std::function<long()>& call, DWORD bound = 10000) {
  const DWORD start = GetTickCount();
  for (int tries = 1;; ++tries) {
    if (call() == 0) return tries;
    if (GetTickCount() - start > bound) return -1;
    Sleep(50);
  }
}

// Polls `done` every 20 ms for at most `ms`.
bool WaitFor(const std::function<bool()>& done, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    Sleep(20);
  }
  return true;
}

const char kPingEnd[] = "1 Ping Terminated ****************************************";

class NetworkDrawerE2E : public NetworkE2E {
 protected:
  void TearDown() override { RemoveDeviceKey("CashDrawer", drawerKey_); }
  // The drawer's entry (the rig's address, pin 2, sensor read) and the drawer claimed and
  // enabled on it.
  void OpenClaimEnableDrawer(ControlObject& co) {
    ASSERT_EQ(ERROR_SUCCESS, WriteDeviceKey("CashDrawer", drawerKey_, Rig().library->drawerProgId,
                                            RigDrawerValues(DrawerSettings{})));
    IDispatch* drawer = CreateRigDrawer();
    ASSERT_NE(nullptr, drawer);
    const OpenReport r = co.OpenCreated(drawer, drawerKey_);
    drawer->Release();
    ASSERT_EQ(kOposSuccess, r.result) << OpenStepName(r.step) << " " << r.openServiceResult;
    ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    co.SetPropertyNumber(3, 1);
    ASSERT_EQ(1, co.GetPropertyNumber(3));
  }
  // OpenDrawer until it answers 0 (a closed drawer each time): the tries, or -1.
  static int OpenDrawerTries(ControlObject& co) {
    return TriesUntilSuccess([&co] {
      Sim().Do("set drawer closed");
      return co.CallResultCode("OpenDrawer");
    });
  }
  static size_t Kicks() { return Sim().Send("kicks").data.size(); }

  const std::string drawerKey_ = RunName("NetworkE2EDrawer");
};

// The printer drops the connection of a drawer that is alone on it (no printer claimed in the
// process, or the printer released before): whoever writes next connects again, so OpenDrawer
// works again on a new connection and the kick reaches the printer. Before, the lost
// connection refused every write and only a printer's status thread connected again.
TEST_F(NetworkDrawerE2E, ADrawerAloneConnectsAgainAfterThePrinterDroppedTheConnection) {
  struct Case {
    const char* what;
    bool printerFirst;  // a printer claimed beside the drawer and released before the drop
    const char* drop;
  };
  const Case cases[] = {
      {"drawer alone, orderly close", false, "drop fin"},
      {"drawer alone, reset", false, "drop rst"},
      {"drawer left after its printer's release", true, "drop fin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Sim().Do("set drawer closed"));
    ASSERT_TRUE(Sim().Do("clear"));
    ControlObject printer(DeviceClass::POSPrinter);
    if (c.printerFirst) OpenClaimEnable(printer);
    ControlObject drawer(DeviceClass::CashDrawer);
    OpenClaimEnableDrawer(drawer);
    if (HasFatalFailure()) return;
    if (c.printerFirst) ASSERT_EQ(0, printer.CallResultCode("ReleaseDevice"));
    ASSERT_EQ(1, OpenDrawerTries(drawer)) << "the kick on the first connection";
    const size_t kicks = Kicks();
    const long connections = Accepted();
    ASSERT_TRUE(Sim().Do(c.drop));
    EXPECT_NE(-1, OpenDrawerTries(drawer)) << "OpenDrawer never worked again";
    EXPECT_EQ(kicks + 1, Kicks());
    EXPECT_EQ(connections + 1, Accepted()) << "one new connection";
    EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
    EXPECT_EQ(0, drawer.Close());
    if (c.printerFirst) EXPECT_EQ(0, printer.Close());
  }
}

// Echo supervision is the printer's: its release ends it, and the status thread with it, before
// ReleaseDevice returns, while the drawer keeps the connection and goes on working on it.
TEST_F(NetworkDrawerE2E, ThePrintersReleaseEndsEchoSupervisionWhileTheDrawerStays) {
  ASSERT_TRUE(Sim().Do("set drawer closed"));
  DebuggerTexts texts;
  ControlObject printer(DeviceClass::POSPrinter);
  OpenClaimEnable(printer);
  ControlObject drawer(DeviceClass::CashDrawer);
  OpenClaimEnableDrawer(drawer);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(texts.Times(kPingEnd).empty());
  const long connections = Accepted();
  ASSERT_EQ(0, printer.CallResultCode("ReleaseDevice"));
  const std::vector<std::string> ends = {
      "2 Status Terminated ****************************************", kPingEnd,
      "Thread:Start PingHandler End", "ClosePort:Start waiting terminated",
      "----- ClosePort:End terminated"};
  std::vector<std::string> seen;
  for (const auto& t : texts.Seen())
    if (std::find(ends.begin(), ends.end(), t.second) != ends.end()) seen.push_back(t.second);
  EXPECT_EQ(ends, seen) << "both printer threads end with its release, in this order";
  EXPECT_EQ(1, OpenDrawerTries(drawer)) << "the drawer keeps the connection";
  EXPECT_EQ(connections, Accepted());
  EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(1u, texts.Times(kPingEnd).size());
  EXPECT_EQ(0, drawer.Close());
  EXPECT_EQ(0, printer.Close());
}

// A send that fails ends echo supervision for the claim, unless its writer waits for the printer
// to come back (a "DotPrint30" printer's): the writer's new connection takes the job again whole,
// and after it echoes go out for a "DotPrint30" printer and for no other (only the status
// thread's own new connection, after the echoes found the printer gone, starts them again).
TEST_F(NetworkE2E, AWritersNewConnectionLeavesEchoSupervisionAsItsPrinterTypeSays) {
  struct Case {
    const char* deviceName;
    const char* model;
    bool echoesGoOn;
  } const cases[] = {
      {"ThermalReceipt", "set model thermal", false},
      {"DotPrint30", "set model impact", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceName);
    SetUp();
    ASSERT_EQ(ERROR_SUCCESS, WriteEntry(RigValues(c.deviceName)));
    SimDo({c.model, "set window 2048"});
    DebuggerTexts texts;
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnableObject(co);
    ASSERT_FALSE(HasFatalFailure());
    const long before = Accepted();
    const auto echoes = [&texts] {
      return texts.Starting("Sent icmp message").size() +
             texts.Times("Call to IcmpSendEcho failed.\n").size();
    };
    // Echo supervision runs: its first echo goes out one period after the claim.
    ASSERT_TRUE(WaitFor([&] { return echoes() >= 1; }, 20000)) << "no echo while claimed";
    ASSERT_TRUE(Sim().Do("set baud 115200"));
    ASSERT_TRUE(Sim().Do("clear"));
    // A job cut by a reset in its middle: the write fails under the writer, which connects again.
    const std::string job = Joined(NumberedLines("echo", 400, 40));
    escpos::sim::SimControl resetter;
    ASSERT_TRUE(resetter.Connect());
    std::thread reset([&resetter] {
      resetter.Do("wait bytes 4000 20000");
      resetter.Do("drop rst");
    });
    EXPECT_EQ(0, Print(co, job));
    reset.join();
    ASSERT_EQ(before + 1, Accepted()) << "one new connection";
    ASSERT_EQ(1u, texts.Times("InitPort:Success").size()) << "the writer's new connection";
    ASSERT_TRUE(texts.Times("----- Printer ON").empty()) << "the status thread's new connection";
    if (c.echoesGoOn) {
      const size_t sent = echoes();
      EXPECT_TRUE(WaitFor([&] { return echoes() > sent; }, 20000)) << "echo supervision ended";
      EXPECT_TRUE(texts.Times(kPingEnd).empty());
    } else {
      EXPECT_TRUE(WaitFor([&] { return !texts.Times(kPingEnd).empty(); }, 15000))
          << "echo supervision did not end";
      const size_t sent = echoes();
      // More than two echo periods: the bound for an echo that should not come.
      EXPECT_FALSE(WaitFor([&] { return echoes() > sent; }, 14000))
          << "echo supervision started again";
    }
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
    EXPECT_EQ(1u, texts.Times(kPingEnd).size()) << "echo supervision ends once, or ran twice";
  }
}

// A printer whose automatic status back is not on (it went offline before its claim switched
// it on, so it holds the request) is reported as off: synchronous output is refused with 2004
// until its first block says it is online.
TEST_F(NetworkE2E, APrinterOfflineSinceItsClaimIsReportedOffUntilItsFirstBlock) {
  // An impact printer's claim asks it nothing, so the offline printer can be claimed.
  SimDo({"set model impact", "set online off"});
  if (HasFatalFailure()) return;
  ASSERT_EQ(ERROR_SUCCESS, WriteEntry(RigValues("DotPrint30")));
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnableObject(co);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(2004, Print(co, "refused\n"));
  ASSERT_TRUE(Sim().Do("set online on"));
  EXPECT_NE(-1, TriesUntilSuccess([&co] { return Print(co, "taken\n"); }));
  EXPECT_TRUE(Sim().Do("wait lines 1 5000"));
  const std::vector<std::string> printed = Sim().Send("get printed").data;
  EXPECT_NE(printed.end(), std::find(printed.begin(), printed.end(), "taken"));
  EXPECT_EQ(printed.end(), std::find(printed.begin(), printed.end(), "refused"));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// The debugger output of a session, in order: the texts that do not depend on timing (byte
// dumps, echoes and the status thread's power notes are left out; a text repeated in a row is
// kept once; which wait a stop cut short is masked).
TEST_F(NetworkDrawerE2E, TheDebuggerOutputOfASessionMatchesTheRecordedOne) {
  SimDo({"set asbvalues network", "set drawer closed"});
  if (HasFatalFailure()) return;
  ASSERT_EQ(ERROR_SUCCESS, WriteDeviceKey("CashDrawer", drawerKey_, Rig().library->drawerProgId,
                                          RigDrawerValues(DrawerSettings{})));
  DebuggerTexts texts;
  const auto said = [&texts](const char* text) {
    return WaitFor([&] { return !texts.Times(text).empty(); }, 10000);
  };
  ControlObject printer(DeviceClass::POSPrinter);
  OpenClaimEnable(printer);
  ControlObject drawer(DeviceClass::CashDrawer);
  {
    IDispatch* d = CreateRigDrawer();
    ASSERT_NE(nullptr, d);
    const OpenReport r = drawer.OpenCreated(d, drawerKey_);
    d->Release();
    ASSERT_EQ(kOposSuccess, r.result);
  }
  ASSERT_TRUE(Sim().Do("set cover open"));
  ASSERT_TRUE(said("Cover Open 1"));
  // The drawer's claim answers from the printer's flags, which take a new fault once the
  // printer confirmed it: the application hears it then.
  ASSERT_TRUE(WaitForStatusTail(printer, {11}));
  EXPECT_NE(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  ASSERT_TRUE(Sim().Do("set paper end"));
  ASSERT_TRUE(said("Cover Open 2"));
  ASSERT_TRUE(Sim().Do("set cover closed"));
  ASSERT_TRUE(said("Paper Empty"));
  ASSERT_TRUE(WaitForStatusTail(printer, {24}));
  EXPECT_NE(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  ASSERT_TRUE(Sim().Do("set paper near"));
  ASSERT_TRUE(said("Paper Near Empty 1"));
  ASSERT_TRUE(Sim().Do("inject 14000300"));
  ASSERT_TRUE(said("Paper Near Empty 2"));
  // The paper back: its block read on its own.
  const size_t online = texts.Times("[4-bytes] 20 0 0 0").size();
  ASSERT_TRUE(Sim().Do("set paper ok"));
  ASSERT_TRUE(WaitFor([&] { return texts.Times("[4-bytes] 20 0 0 0").size() > online; }, 10000));
  // A read whose blocks tie on the drawer asks for status back again at once, and the printer
  // stays online: the drawer's claim passes beside it, also while the printer reads nothing.
  // (The simulator sends what it injects at its next step: the stall's.)
  ASSERT_TRUE(Sim().Do("inject 1000000014000000"));
  ASSERT_TRUE(Sim().Do("set stall on"));
  ASSERT_TRUE(said("[8-bytes] 16 0 0 0 20 0 0 0"));
  EXPECT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
  ASSERT_TRUE(Sim().Do("set stall off"));
  EXPECT_EQ(0, drawer.Close());
  EXPECT_EQ(0, printer.Close());

  // The service objects' own thread texts ("THREAD : ...") are left out as well.
  const char* const timed[] = {"[",
                               "Sent icmp",
                               "Received ",
                               "Status = ",
                               "Roundtrip",
                               "Printer IP",
                               "Printer Power OK",
                               "Power ON",
                               "Call to IcmpSendEcho",
                               "THREAD :"};
  std::string got;
  std::string last;
  for (const auto& t : texts.Seen()) {
    std::string text = t.second;
    bool skip = false;
    for (const char* prefix : timed)
      skip = skip || text.compare(0, std::strlen(prefix), prefix) == 0;
    if (skip) continue;
    const std::string cut = "Thread:Start PingHandler terminated(";
    if (text.compare(0, cut.size(), cut) == 0) text = cut + "n)";
    if (text == last) continue;
    last = text;
    got += text + "\n";
  }
  std::ifstream golden(NETIVO_TEXTS_GOLDEN, std::ios::binary);
  ASSERT_TRUE(golden.good()) << NETIVO_TEXTS_GOLDEN;
  const std::string want((std::istreambuf_iterator<char>(golden)),
                         std::istreambuf_iterator<char>());
  if (got != want)
    std::ofstream(std::string(NETIVO_TEXTS_ACTUAL_FOLDER) + RunName("netivo_session_texts.actual"),
                  std::ios::binary)
        << got;
  EXPECT_EQ(want, got);
}

// A print between the loss of the connection and the status thread's next pass connects again
// itself, and its text arrives whole on the new connection.
TEST_F(NetworkE2E, APrintRightAfterTheConnectionWasDroppedConnectsAgain) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  const long connections = Accepted();
  ASSERT_TRUE(Sim().Do("drop rst"));
  ASSERT_TRUE(Sim().Do("clear"));
  EXPECT_NE(-1, TriesUntilSuccess([&co] { return Print(co, "after the drop\n"); }));
  EXPECT_TRUE(Sim().Do("wait lines 1 5000"));
  EXPECT_NE(std::string::npos, SettledBytes().find("after the drop\n"));
  EXPECT_EQ(connections + 1, Accepted()) << "one new connection";
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// A printer that takes the connection and never answers (as one held by another application
// does): the claim probes for its whole time and fails with 106, extended 10007, saying why in
// the debugger output.
TEST_F(NetworkE2E, AClaimThatGetsNoAnswerFailsWithTheNoAnswerCode) {
  ASSERT_TRUE(Sim().Do("set blackhole on"));
  DebuggerTexts texts;
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_EQ(0, co.Open(alias_).result);
  EXPECT_EQ(106, co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  EXPECT_EQ(10007, co.GetPropertyNumber(kResultCodeExtended));
  EXPECT_EQ(0, co.GetPropertyNumber(1)) << "claimed";
  EXPECT_EQ(1u, texts.Times("Network:Check() failed").size());
  EXPECT_EQ(1u, texts.Times("m_pp.Claim failed").size());
  ASSERT_TRUE(Sim().Do("set blackhole off"));
  EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  EXPECT_EQ(0, co.Close());
}

// Nobody listening: the printer's claim tries once and fails with 112 at once.
TEST_F(NetworkE2E, AClaimWithNobodyListeningFailsAtOnce) {
  ASSERT_TRUE(Sim().Do("set accept off"));
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_EQ(0, co.Open(alias_).result);
  const DWORD start = GetTickCount();
  EXPECT_EQ(112, co.CallResultCode("ClaimDevice", {DispatchArg::Long(5000)}));
  EXPECT_LT(GetTickCount() - start, 2500u) << "one attempt of at most about a second";
  EXPECT_EQ(0, co.GetPropertyNumber(1));
  ASSERT_TRUE(Sim().Do("set accept on"));
  EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  EXPECT_EQ(0, co.Close());
}

// An address written with leading zeros is the same printer: its echo replies count, and two
// echo periods pass without the connection being given up.
// NETWORK_IDLE_SECONDS=60 makes it the full idle minute.
TEST_F(NetworkE2E, AnAddressWithLeadingZerosStaysOnline) {
  std::vector<RegistryValue> values = RigValues("ThermalReceipt");
  values = WithValue(values, RegistryValue::Text("IP", "127.000.000.001"));
  ASSERT_EQ(ERROR_SUCCESS, WriteEntry(values));
  const long before = Accepted();
  DebuggerTexts texts;
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  Sleep(static_cast<DWORD>(FromEnvironment("NETWORK_IDLE_SECONDS", 14)) * 1000);
  EXPECT_EQ(before + 1, Accepted()) << "the connection was given up and made again";
  EXPECT_TRUE(texts.Starting("Printer Power OFF").empty()) << "two echoes counted as failed";
  EXPECT_EQ(2001, co.GetPropertyNumber(kPowerState));
  EXPECT_EQ(0, Print(co, "still here\n"));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// The printer resets the connection in the middle of a synchronous job: the library connects
// again at once and sends the whole job again, after the picture it prints (a new connection
// is a printer that lost its downloads). The printer sees the first attempt's start, the clean
// start that ends and drops what it kept of it, the picture, the whole job, and automatic
// status back switched on again; nothing else.
TEST_F(NetworkE2E, AJobCutByAResetGoesAgainWholeOnANewConnection) {
  ASSERT_TRUE(Sim().Do("set window 2048"));
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  const long before = Accepted();
  TempFile logo("net-reset-logo.bmp", graphics_test::Bmp1Black(64, 24));
  ASSERT_TRUE(Sim().Do("clear"));
  ASSERT_EQ(0, co.CallResultCode("SetBitmap", {DispatchArg::Long(1), DispatchArg::Long(2),
                                               DispatchArg::String(logo.path()),
                                               DispatchArg::Long(-11), DispatchArg::Long(-2)}));
  const std::string download = SettledBytes();
  ASSERT_FALSE(download.empty()) << "SetBitmap downloads the picture";
  // The job as the printer gets it on a healthy connection.
  const std::string job = "\x1b|1B\n" + Joined(NumberedLines("reset", 400, 40));
  ASSERT_TRUE(Sim().Do("clear"));
  ASSERT_EQ(0, Print(co, job));
  int ignored = 0;
  const std::string jobBytes = WithoutStatusBackOn(SettledBytes(), &ignored);
  ASSERT_GT(jobBytes.size(), 16000u);

  // Again, read at a line's speed, and reset once a quarter of it arrived.
  ASSERT_TRUE(Sim().Do("set baud 115200"));
  ASSERT_TRUE(Sim().Do("clear"));
  escpos::sim::SimControl resetter;
  ASSERT_TRUE(resetter.Connect());
  std::thread reset([&resetter, &jobBytes] {
    resetter.Do("wait bytes " + std::to_string(jobBytes.size() / 4) + " 20000");
    resetter.Do("drop rst");
  });
  const long result = Print(co, job);
  reset.join();
  EXPECT_EQ(0, result) << "the job went again whole";
  EXPECT_EQ(before + 1, Accepted()) << "one new connection";
  // The status thread switches status back on again after the write, at its next pass.
  int statusBackOn = 0;
  std::string got = WithoutStatusBackOn(SettledBytes(), &statusBackOn);
  for (const DWORD start = GetTickCount(); statusBackOn == 0 && GetTickCount() - start < 20000;)
    got = WithoutStatusBackOn(SettledBytes(), &statusBackOn);
  EXPECT_GE(statusBackOn, 1) << "automatic status back switched on again";
  uint8_t cleanBytes[escpos::kCleanStartLength];
  const size_t cleanLength = escpos::CleanStart(escpos::CleanStartKind::DropHeld, cleanBytes);
  const std::string clean(reinterpret_cast<const char*>(cleanBytes), cleanLength);
  const size_t cleanAt = got.find(clean);
  ASSERT_NE(std::string::npos, cleanAt) << "the new connection starts clean";
  got.erase(cleanAt, clean.size());
  EXPECT_EQ(std::string::npos, got.find(clean)) << "one clean start";
  const std::string tail = download + jobBytes;
  ASSERT_GT(got.size(), tail.size());
  EXPECT_EQ(tail, got.substr(got.size() - tail.size())) << "the picture, then the whole job";
  const std::string first = got.substr(0, got.size() - tail.size());
  EXPECT_LT(first.size(), jobBytes.size());
  EXPECT_EQ(jobBytes.substr(0, first.size()), first) << "the first attempt's start";
  EXPECT_EQ(first.size(), cleanAt) << "the clean start first on the new connection";
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// A "DotPrint30" printer that goes away in the middle of a synchronous job: the write holds the
// caller, trying to connect every 3 s, and once the printer is back sends the whole job again;
// only then does the call return, with success.
TEST_F(NetworkE2E, ADotPrint30JobWaitsForThePrinterAndGoesAgainWhole) {
  SimDo({"set model impact", "set window 2048"});
  if (HasFatalFailure()) return;
  ASSERT_EQ(ERROR_SUCCESS, WriteEntry(RigValues("DotPrint30")));
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnableObject(co);
  ASSERT_FALSE(HasFatalFailure());
  const long before = Accepted();
  ASSERT_TRUE(Sim().Do("set baud 115200"));
  ASSERT_TRUE(Sim().Do("clear"));
  const std::vector<std::string> lines = NumberedLines("dot", 400, 40);
  escpos::sim::SimControl outage;
  ASSERT_TRUE(outage.Connect());
  std::thread away([&outage] {
    outage.Do("wait bytes 4000 20000");
    outage.Do("set power off");
    Sleep(4000);
    outage.Do("set power on");
  });
  const DWORD start = GetTickCount();
  const long result = Print(co, Joined(lines));
  const DWORD took = GetTickCount() - start;
  away.join();
  EXPECT_EQ(0, result);
  EXPECT_GE(took, 3000u) << "the call returned before the printer was back";
  EXPECT_EQ(before + 1, Accepted());
  std::vector<std::string> printed;
  for (const DWORD waitStart = GetTickCount(); GetTickCount() - waitStart < 20000; Sleep(100)) {
    printed = Sim().Send("get printed").data;
    if (!printed.empty() && printed.back() == lines.back()) break;
  }
  ASSERT_GE(printed.size(), lines.size());
  EXPECT_EQ(lines, std::vector<std::string>(printed.end() - lines.size(), printed.end()))
      << "the whole job after the printer came back";
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// The printer resets the connection while queued output waits for it: the writer connects again
// and writes again what the printer did not confirm. Every line is printed once, in order.
TEST_F(NetworkE2E, QueuedLinesCutByAResetArePrintedOnceInOrder) {
  ASSERT_TRUE(Sim().Do("set window 2048"));
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  const long before = Accepted();
  co.SetPropertyNumber(kAsyncMode, 1);
  co.sink().SetErrorResponse(11);  // retry, should an Error come
  // The printer takes nothing meanwhile: what it would print before the reset is nothing.
  ASSERT_TRUE(Sim().Do("set stall on"));
  ASSERT_TRUE(Sim().Do("clear"));
  const std::vector<std::string> lines = NumberedLines("queued", 200, 60);
  for (const std::string& l : lines) ASSERT_EQ(0, Print(co, l + "\n"));
  co.sink().WaitUntil([](const std::vector<SinkEvent>&) { return false; }, 100);
  ASSERT_TRUE(Sim().Do("drop rst"));
  ASSERT_TRUE(Sim().Do("set stall off"));
  EXPECT_TRUE(co.sink().WaitUntil(
      [](const std::vector<SinkEvent>& e) {
        return std::count_if(e.begin(), e.end(), [](const SinkEvent& x) {
                 return x.kind == SinkEventKind::OutputComplete;
               }) >= 200;
      },
      30000));
  EXPECT_EQ(lines, Sim().Send("get printed").data);
  EXPECT_GE(Accepted(), before + 1);
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// The printer goes away: the library tries to connect every 3000 ms (each attempt at most about
// a second), saying so in the debugger output. A release while it is away switches automatic
// status back off nowhere, also when the printer is back by then (the release goes by what the
// library knew when it began).
TEST_F(NetworkE2E, AnAbsentPrinterIsTriedEveryThreeSecondsAndReleasedWithoutStatusBackOff) {
  DebuggerTexts texts;
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  ASSERT_TRUE(Sim().Do("set power off"));
  ASSERT_TRUE(WaitForStatusTail(co, {2004}));
  const auto failed = [&texts] { return texts.Times("----- Printer connection failed"); };
  const DWORD start = GetTickCount();
  while (failed().size() < 3 && GetTickCount() - start < 30000) Sleep(20);
  const std::vector<DWORD> at = failed();
  ASSERT_GE(at.size(), 3u) << "no attempts to connect again";
  for (size_t i = 1; i < at.size(); ++i) {
    // The period is measured from one attempt's start; a refused connect ends at once.
    EXPECT_GE(at[i] - at[i - 1], 2900u) << "attempt " << i;
    EXPECT_LE(at[i] - at[i - 1], 8000u) << "attempt " << i;
  }
  // Just after a failed attempt: the next is seconds away.
  const size_t seen = at.size();
  const DWORD nextFrom = GetTickCount();
  while (failed().size() == seen && GetTickCount() - nextFrom < 10000) Sleep(5);
  ASSERT_GT(failed().size(), seen) << "no further attempt to connect again";
  ASSERT_TRUE(Sim().Do("set power on"));
  ASSERT_TRUE(Sim().Do("clear"));
  ASSERT_EQ(2004, co.GetPropertyNumber(kPowerState));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  int ignored = 0;
  const std::string got = WithoutStatusBackOn(SettledBytes(), &ignored);
  EXPECT_EQ(std::string::npos, got.find(std::string("\x1d\x61\x00", 3))) << "GS a 0 sent";
}

// Each claim starts Winsock and each release cleans it up, also for a claim that fails: the
// process holds as many start-ups afterwards as before. NETWORK_CLAIM_CYCLES=1000 for a long run.
TEST_F(NetworkE2E, ClaimsAndReleasesLeaveWinsockStartUpsBalanced) {
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_EQ(0, co.Open(alias_).result);
  const int before = WinsockStartups();
  WSADATA data;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  ASSERT_EQ(before + 1, WinsockStartups()) << "the count sees a start-up";
  WSACleanup();
  const long cycles = FromEnvironment("NETWORK_CLAIM_CYCLES", 5);
  for (long i = 0; i < cycles; ++i) {
    ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)})) << "cycle " << i;
    ASSERT_EQ(0, co.CallResultCode("ReleaseDevice")) << "cycle " << i;
  }
  EXPECT_EQ(before, WinsockStartups()) << "after " << cycles << " claims";
  ASSERT_TRUE(Sim().Do("set accept off"));
  EXPECT_EQ(112, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  ASSERT_TRUE(Sim().Do("set accept on"));
  EXPECT_EQ(before, WinsockStartups()) << "after a failed claim";
  EXPECT_EQ(0, co.Close());
}

// 200 KB of output to a printer that reads slowly through a small window: the sends wait for
// room as long as the printer takes data, and every line arrives once, in order, on the one
// connection.
TEST_F(NetworkE2E, TwoHundredKilobytesToASlowReaderArriveWhole) {
  ASSERT_TRUE(Sim().Do("set window 4096"));
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  const long before = Accepted();
  ASSERT_TRUE(Sim().Do("set baud 1000000"));  // about 100 KB/s
  ASSERT_TRUE(Sim().Do("clear"));
  const std::vector<std::string> lines = NumberedLines("slow", 4000, 50);
  for (size_t i = 0; i < lines.size(); i += 1000) {
    const std::vector<std::string> part(lines.begin() + i, lines.begin() + i + 1000);
    ASSERT_EQ(0, Print(co, Joined(part))) << "part " << i / 1000;
  }
  EXPECT_TRUE(Sim().Do("wait lines 4000 30000"));
  EXPECT_EQ(lines, Sim().Send("get printed").data);
  EXPECT_EQ(before, Accepted()) << "no new connection";
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

}  // namespace
