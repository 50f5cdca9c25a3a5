// The cash drawer and the receipt printer of the rig's library on one port, as a till drives them:
// both service objects through the test control object, in one process, against the simulated
// printer (run through tests/support/run_sim_e2e.sh). A copy of this program started with
// --hold-drawer plays another process that holds the drawer.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/control_object.h"
#include "tests/support/debugger_texts.h"
#include "tests/support/drawer_wait_call.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"
#include "tests/support/e2e_rig.h"
#include "tests/support/sim_e2e.h"

using namespace testco;

namespace {

constexpr DWORD kBound = 15000;  // the longest any single wait of these tests may take
constexpr long kDrawerOpen = 1, kDrawerClosed = 0;
constexpr long kCapStatus = 1501;
constexpr long kCoverOpen = 11, kCoverOk = 12;
const char kDrawerQueryCommand[] = "DLE EOT: 10 04 01";

escpos::sim::SimControl& g_sim = Sim();

std::string Env(const char* name) {
  const char* p = std::getenv(name);
  return p ? p : "";
}

// Device keys of this run's own: runs side by side share the prefix's registry.
std::string DrawerKey() { return RunName("DrawerPrinterE2E.Drawer"); }
std::string PrinterKey() { return RunName("DrawerPrinterE2E.Printer"); }

// Baud code 10 is 115200, 6 is 9600 (a serial line's setting; the other transports ignore it).
std::vector<RegistryValue> PrinterValues(DWORD baudCode) {
  return WithValue(RigValues("ThermalReceipt"), RegistryValue::Number("Baudrate", baudCode));
}

long OpenDrawer(ControlObject& co, const DrawerSettings& s = DrawerSettings{}) {
  return OpenRigDevice(co, DrawerKey(), RigDrawerValues(s));
}

long OpenPrinter(ControlObject& co, DWORD baudCode = 10) {
  return OpenRigDevice(co, PrinterKey(), PrinterValues(baudCode));
}

bool StatusEndsWith(ControlObject& co, long value, DWORD ms = kBound) {
  return co.sink().WaitUntil(
      [value](const std::vector<SinkEvent>& ev) {
        const std::vector<long> seq = StatusSequence(ev);
        return !seq.empty() && seq.back() == value;
      },
      ms);
}

// The commands the simulated printer decoded since the last "clear".
std::vector<std::string> Commands() { return g_sim.Send("get commands").data; }

size_t CountOf(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.compare(0, prefix.size(), prefix) == 0;
  }));
}

std::vector<std::string> Kicks() { return g_sim.Send("kicks").data; }

class DrawerPrinterTest : public SimE2E {
 protected:
  void SetUp() override {
    SimE2E::SetUp();
    if (HasFatalFailure()) return;
    SimDo({"set drawer closed", "set jam off", "set pin 2", "set sense low", "set cover closed",
           "set paper ok", "set power on", "set stall off", "set baud 0", "set delay 0",
           "set model thermal", "clear"});
  }
  void TearDown() override {
    RemoveDeviceKey("CashDrawer", DrawerKey());
    RemoveDeviceKey("POSPrinter", PrinterKey());
  }
};

// ---- Claim and release
// ----------------------------------------------------------------------------

struct OrderCase {
  bool printerClaimsFirst;
  bool printerReleasesFirst;
};

// Whichever side stays after the other's release goes on working on the port they shared, and
// the leaving side can come back.
TEST_F(DrawerPrinterTest, ClaimedAndReleasedInEitherOrderTheOtherSideKeepsWorking) {
  const OrderCase cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(
        std::string(c.printerClaimsFirst ? "printer claims first, " : "drawer claims first, ") +
        (c.printerReleasesFirst ? "printer releases first" : "drawer releases first"));
    SetUp();
    ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
    ASSERT_EQ(0, OpenPrinter(printer));
    ASSERT_EQ(0, OpenDrawer(drawer));
    auto claimPrinter = [&] {
      EXPECT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    };
    auto claimDrawer = [&] {
      EXPECT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
    };
    if (c.printerClaimsFirst) {
      claimPrinter();
      claimDrawer();
    } else {
      claimDrawer();
      claimPrinter();
    }
    ASSERT_EQ(1, printer.GetPropertyNumber(1));
    ASSERT_EQ(1, drawer.GetPropertyNumber(1));
    drawer.SetPropertyNumber(3, 1);
    EXPECT_TRUE(StatusEndsWith(drawer, kDrawerClosed)) << "the state at enabling";
    ASSERT_TRUE(g_sim.Do("set drawer open"));
    EXPECT_TRUE(StatusEndsWith(drawer, kDrawerOpen));
    ASSERT_TRUE(g_sim.Do("set drawer closed"));
    EXPECT_TRUE(StatusEndsWith(drawer, kDrawerClosed));

    if (c.printerReleasesFirst) {
      EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
      // The drawer alone now: it asks for its sensor itself.
      ASSERT_TRUE(g_sim.Do("clear"));
      EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
      EXPECT_EQ(1u, Kicks().size());
      EXPECT_EQ(1, drawer.GetPropertyNumber(1001));
      EXPECT_GE(CountOf(Commands(), kDrawerQueryCommand), 1u);
      ASSERT_TRUE(g_sim.Do("set drawer closed"));
      EXPECT_TRUE(StatusEndsWith(drawer, kDrawerClosed));
      // The printer comes back beside it.
      claimPrinter();
      EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
      EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
    } else {
      EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
      // The printer alone now: its status reporting goes on.
      printer.SetPropertyNumber(3, 1);
      EXPECT_EQ(0, printer.GetPropertyNumber(6));
      ASSERT_TRUE(g_sim.Do("set cover open"));
      EXPECT_TRUE(StatusEndsWith(printer, kCoverOpen));
      ASSERT_TRUE(g_sim.Do("set cover closed"));
      EXPECT_TRUE(StatusEndsWith(printer, kCoverOk));
      // The drawer comes back beside it.
      claimDrawer();
      EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
      EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
    }
    EXPECT_EQ(0, printer.Close());
    EXPECT_EQ(0, drawer.Close());
  }
}

// A printer that joins the port of a drawer which polls its sensor: from the join on the
// printer's claim reads the port, and the drawer must not take the printer's answers. Late
// replies keep the drawer's queries long on the line, where they would meet the claim's.
TEST_F(DrawerPrinterTest, APrinterJoiningAPollingDrawerClaimsUndisturbed) {
  ASSERT_TRUE(g_sim.Do("set delay 150"));
  ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
  ASSERT_EQ(0, OpenPrinter(printer));
  ASSERT_EQ(0, OpenDrawer(drawer));
  ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  drawer.SetPropertyNumber(3, 1);
  ASSERT_TRUE(StatusEndsWith(drawer, kDrawerClosed)) << "the drawer polls alone";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    ASSERT_TRUE(g_sim.Do(round % 2 ? "set drawer closed" : "set drawer open"));
    EXPECT_TRUE(StatusEndsWith(drawer, round % 2 ? kDrawerClosed : kDrawerOpen));
    EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
  }
  ASSERT_TRUE(g_sim.Do("set delay 0"));
  EXPECT_EQ(0, drawer.Close());
  EXPECT_EQ(0, printer.Close());
}

// ---- The drawer state from the printer side
// ----------------------------------------------------------

struct SenseCase {
  const char* sense;  // how the simulated drawer switch drives pin 3
  long openLevel;
};

// While the printer holds the port, its status thread keeps the pin-3 state and the drawer reads
// it from there: no sensor query of the drawer's goes out for the status thread to take.
TEST_F(DrawerPrinterTest, TheDrawerFollowsThePrinterSideStateWithoutQueries) {
  const SenseCase cases[] = {{"low", 1}, {"high", 0}};
  for (const SenseCase& c : cases) {
    SCOPED_TRACE(std::string("sense ") + c.sense);
    SetUp();
    ASSERT_TRUE(g_sim.Do(std::string("set sense ") + c.sense));
    ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
    ASSERT_EQ(0, OpenPrinter(printer));
    DrawerSettings s;
    s.openLevel = c.openLevel;
    ASSERT_EQ(0, OpenDrawer(drawer, s));
    ASSERT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    ASSERT_TRUE(g_sim.Do("clear"));
    ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
    EXPECT_EQ(0, drawer.GetPropertyNumber(1001));

    drawer.SetPropertyNumber(3, 1);
    EXPECT_TRUE(StatusEndsWith(drawer, kDrawerClosed));
    ASSERT_TRUE(g_sim.Do("set drawer open"));
    EXPECT_TRUE(StatusEndsWith(drawer, kDrawerOpen));
    EXPECT_EQ(1, drawer.GetPropertyNumber(1001));
    // Open already: a beep, no kick. A library that reads pin 3 itself at OpenDrawer asks
    // from here on; until here nothing asked.
    EXPECT_EQ(0u, CountOf(Commands(), kDrawerQueryCommand))
        << "the drawer asked for its sensor beside the printer";
    EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
    EXPECT_TRUE(Kicks().empty());
    {
      WaitCall wait(drawer, -1);
      EXPECT_FALSE(wait.Finished(300));
      ASSERT_TRUE(g_sim.Do("set drawer closed"));
      ASSERT_TRUE(wait.Finished(kBound));
      EXPECT_EQ(0, wait.result());
    }
    EXPECT_TRUE(StatusEndsWith(drawer, kDrawerClosed));
    EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
    EXPECT_EQ(1u, Kicks().size());
    EXPECT_EQ("open", g_sim.Value("get drawer"));
    EXPECT_EQ(1, drawer.GetPropertyNumber(1001));
    if (!RigBehaviour().drawerReadsPinBesidePrinter) {
      EXPECT_EQ(0u, CountOf(Commands(), kDrawerQueryCommand))
          << "the drawer asked for its sensor beside the printer";
    }
    EXPECT_EQ(0, drawer.Close());
    EXPECT_EQ(0, printer.Close());
  }
}

// Where the library polls a disabled drawer, the drawer beside a printer goes on following the
// printer side's state after it was disabled: DrawerOpened and its StatusUpdates follow the
// drawer, and still nothing is asked of the printer for it.
TEST_F(DrawerPrinterTest, ADisabledDrawerBesideThePrinterFollowsTheDrawerWhereTheLibraryPolls) {
  if (!RigBehaviour().drawerPolledWhileDisabled)
    GTEST_SKIP() << "this library stops polling while the drawer is disabled";
  ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
  ASSERT_EQ(0, OpenPrinter(printer));
  ASSERT_EQ(0, OpenDrawer(drawer));
  ASSERT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  drawer.SetPropertyNumber(3, 1);
  ASSERT_TRUE(StatusEndsWith(drawer, kDrawerClosed));
  drawer.SetPropertyNumber(3, 0);
  ASSERT_TRUE(g_sim.Do("clear"));
  const auto openedBecomes = [&drawer](long want) {
    return drawer.sink().WaitUntil(
        [&drawer, want](const std::vector<SinkEvent>&) {
          return drawer.GetPropertyNumber(1001) == want;
        },
        kBound);
  };
  ASSERT_TRUE(g_sim.Do("set drawer open"));
  EXPECT_TRUE(openedBecomes(1)) << "DrawerOpened did not follow the drawer while disabled";
  EXPECT_TRUE(StatusEndsWith(drawer, kDrawerOpen));
  ASSERT_TRUE(g_sim.Do("set drawer closed"));
  EXPECT_TRUE(openedBecomes(0));
  EXPECT_TRUE(StatusEndsWith(drawer, kDrawerClosed));
  EXPECT_EQ(0u, CountOf(Commands(), kDrawerQueryCommand))
      << "the drawer asked for its sensor beside the printer";
  EXPECT_EQ(0, drawer.Close());
  EXPECT_EQ(0, printer.Close());
}

// The beep calls the drawer made, one "<Hz> <ms>" per beep (OPOS_BEEP_RECORD).
std::vector<std::string> BeepsIn(const std::string& file) {
  std::vector<std::string> lines;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return lines;
  char line[64];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    if (!l.empty()) lines.push_back(l);
  }
  std::fclose(f);
  return lines;
}

// OpenDrawer beside the printer on a drawer that is open already: a beep, no kick. Where the
// library reads pin 3 itself, a printer that answers nothing makes OpenDrawer fail with 106
// once the printer-idle wait's limit is over, without a beep, and leaves the drawer's state as
// it was: once the printer answers again the drawer opens.
TEST_F(DrawerPrinterTest, OpenDrawerBesideThePrinterBeepsOnAnOpenDrawerAndFailsOnASilentOne) {
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  const std::string beeps = std::string(tmp) + RunName("drawer_printer_beeps") + ".txt";
  DeleteFileA(beeps.c_str());
  SetEnvironmentVariableA("OPOS_BEEP_RECORD", beeps.c_str());
  ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
  ASSERT_EQ(0, OpenPrinter(printer));
  ASSERT_EQ(0, OpenDrawer(drawer));
  ASSERT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  drawer.SetPropertyNumber(3, 1);
  ASSERT_TRUE(StatusEndsWith(drawer, kDrawerClosed));
  ASSERT_TRUE(g_sim.Do("set drawer open"));
  ASSERT_TRUE(StatusEndsWith(drawer, kDrawerOpen));
  ASSERT_TRUE(g_sim.Do("clear"));
  EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
  EXPECT_TRUE(Kicks().empty());
  EXPECT_EQ(std::vector<std::string>{"1000 50"}, BeepsIn(beeps));

  if (RigBehaviour().drawerReadsPinBesidePrinter) {
    ASSERT_TRUE(g_sim.Do("set drawer closed"));
    ASSERT_TRUE(StatusEndsWith(drawer, kDrawerClosed));
    DeleteFileA(beeps.c_str());
    ASSERT_TRUE(g_sim.Do("set blackhole on"));
    const DWORD start = GetTickCount();
    EXPECT_EQ(106, drawer.CallResultCode("OpenDrawer"));
    EXPECT_LT(GetTickCount() - start, 10000u) << "the wait for an answer is bounded";
    EXPECT_TRUE(BeepsIn(beeps).empty()) << "no answer is no open drawer";
    EXPECT_EQ(0, drawer.GetPropertyNumber(1001));
    ASSERT_TRUE(g_sim.Do("set blackhole off"));
    // The requests that waited in the socket are answered late, and go to nobody; then the
    // drawer opens as usual.
    Sleep(500);
    ASSERT_TRUE(g_sim.Do("clear"));
    EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
    EXPECT_EQ(1u, Kicks().size());
    EXPECT_EQ("open", g_sim.Value("get drawer"));
    EXPECT_TRUE(BeepsIn(beeps).empty());
  }
  EXPECT_EQ(0, drawer.Close());
  EXPECT_EQ(0, printer.Close());
  SetEnvironmentVariableA("OPOS_BEEP_RECORD", nullptr);
  DeleteFileA(beeps.c_str());
}

// A drawer claimed after an impact printer: where the library reads no sensor through such a
// printer, it says so (CapStatus FALSE), refuses to wait for the drawer and reports nothing.
TEST_F(DrawerPrinterTest, ADrawerBesideAnImpactPrinter) {
  ASSERT_TRUE(g_sim.Do("set model impact"));
  ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
  ASSERT_EQ(0, OpenRigDevice(
                   printer, PrinterKey(),
                   WithValue(PrinterValues(10), RegistryValue::Text("DeviceName", "DotPrint30"))));
  ASSERT_EQ(0, OpenDrawer(drawer));
  ASSERT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  const bool sensing = RigBehaviour().drawerSensingBesideImpactPrinter;
  EXPECT_EQ(sensing ? 1 : 0, drawer.GetPropertyNumber(kCapStatus));
  DebuggerTexts texts;
  drawer.SetPropertyNumber(3, 1);
  if (sensing) {
    EXPECT_TRUE(StatusEndsWith(drawer, kDrawerClosed));
  } else {
    // The bound: the drawer's gates open a second after the enabling (the end of the thread
    // that opens them), well after the enabling's sensor pass would have queued its report.
    const char kGatesOpened[] = "THREAD : Exit DrawerEventFiredTerminated";
    EXPECT_TRUE(drawer.sink().WaitUntil(
        [&](const std::vector<SinkEvent>&) { return !texts.Times(kGatesOpened).empty(); }, kBound))
        << "the drawer's gates did not open";
    EXPECT_TRUE(texts.Starting("DoQueueEvent").empty()) << "the drawer queued an event";
    EXPECT_TRUE(StatusSequence(drawer.sink().Events()).empty()) << "no drawer StatusUpdate";
    EXPECT_EQ(106, drawer.CallResultCode("WaitForDrawerClose",
                                         {DispatchArg::Long(0), DispatchArg::Long(1000),
                                          DispatchArg::Long(100), DispatchArg::Long(100)}));
  }
  EXPECT_EQ(0, drawer.Close());
  EXPECT_EQ(0, printer.Close());
  ASSERT_TRUE(g_sim.Do("set model thermal"));
}

// The printer and the drawer claimed on the one port, the drawer enabled or not, and the drawer
// kicked open.
void ClaimBothAndOpenTheDrawer(ControlObject& printer, ControlObject& drawer, bool enabled) {
  ASSERT_EQ(0, OpenPrinter(printer));
  ASSERT_EQ(0, OpenDrawer(drawer));
  ASSERT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  if (enabled) drawer.SetPropertyNumber(3, 1);
  ASSERT_EQ(0, drawer.CallResultCode("OpenDrawer"));
}

// A drawer opened by the kick and closed again before any sensor poll saw it: the wait ends on
// the state it reads, whether the drawer polls (enabled) or not.
TEST_F(DrawerPrinterTest, WaitForDrawerCloseEndsWhenTheDrawerClosedUnseen) {
  for (const bool enabled : {false, true}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    SetUp();
    ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
    ASSERT_NO_FATAL_FAILURE(ClaimBothAndOpenTheDrawer(printer, drawer, enabled));
    ASSERT_TRUE(g_sim.Do("set drawer closed"));
    WaitCall wait(drawer, 100);
    EXPECT_TRUE(wait.Finished(kBound)) << "still waiting for a drawer that is closed";
    EXPECT_EQ(0, wait.result());
    if (!wait.Finished(0)) drawer.CallResultCode("ReleaseDevice");  // ends the wait
  }
}

// The printer leaves the port and comes back while the drawer waits for its drawer to close:
// the state the printer side kept goes with it, and the wait goes on reading the sensor, not
// whatever the drawer's own side last held or the returning printer has not yet read.
TEST_F(DrawerPrinterTest, WaitForDrawerCloseOutlastsThePrintersReleaseAndReturn) {
  for (const bool enabled : {false, true}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    SetUp();
    ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
    ASSERT_NO_FATAL_FAILURE(ClaimBothAndOpenTheDrawer(printer, drawer, enabled));
    WaitCall wait(drawer, -1);
    EXPECT_FALSE(wait.Finished(300));
    EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
    EXPECT_FALSE(wait.Finished(1500)) << "the wait ended on a drawer that is still open";
    // A new printer object, which has read nothing yet. (No ASSERT while the wait runs: the
    // release at the end must still end it.)
    EXPECT_EQ(0, printer.Close());
    EXPECT_EQ(0, OpenPrinter(printer));
    EXPECT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    EXPECT_FALSE(wait.Finished(500)) << "the wait ended as the printer came back";
    EXPECT_TRUE(g_sim.Do("set drawer closed"));
    EXPECT_TRUE(wait.Finished(kBound)) << "the closing was never seen";
    EXPECT_EQ(0, wait.result());
    if (!wait.Finished(0)) drawer.CallResultCode("ReleaseDevice");  // ends the wait
  }
}

// ---- The kick and the printer's output
// ----------------------------------------------------------------

constexpr long kReceipt = 2;
constexpr long kAsyncMode = 8001;

// Where in the decoded commands the first line starting with `prefix` is; npos when none.
size_t IndexOf(const std::vector<std::string>& lines, const std::string& prefix) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, prefix.size(), prefix) == 0) return i;
  return std::string::npos;
}

// The simulator lists printed text as hex bytes, "73 65 63".
std::string HexOf(const std::string& text) {
  std::string hex;
  char b[4];
  for (unsigned char ch : text) {
    std::snprintf(b, sizeof b, "%02X", ch);
    if (!hex.empty()) hex += ' ';
    hex += b;
  }
  return hex;
}

size_t IndexOfText(const std::vector<std::string>& lines, const std::string& text) {
  const std::string hex = HexOf(text);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, 5, "TEXT:") == 0 && lines[i].find(hex) != std::string::npos) return i;
  return std::string::npos;
}

// A receipt long enough to keep a slow line busy for a while.
std::string Receipt(const std::string& mark) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += mark + " line " + std::to_string(i) + " of the receipt\n";
  return text;
}

// Runs OpenDrawer on its own thread, as a till's worker would right after printing.
class OpenDrawerCall {
 public:
  explicit OpenDrawerCall(ControlObject& co)
      : thread_([this, &co] { result_ = co.CallResultCode("OpenDrawer"); }) {}
  ~OpenDrawerCall() {
    if (thread_.joinable()) thread_.join();
  }
  long Result() {
    if (thread_.joinable()) thread_.join();
    return result_;
  }

 private:
  long result_ = -1;
  std::thread thread_;
};

struct OutputCase {
  const char* what;
  bool async;
};

// The drawer pulses only once the printer has written everything and then stayed quiet: a
// receipt printed right after the drawer was asked to open still comes out before the kick.
TEST_F(DrawerPrinterTest, TheKickFollowsThePrintersOutput) {
  const OutputCase cases[] = {{"synchronous printing", false}, {"asynchronous printing", true}};
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ASSERT_TRUE(g_sim.Do("set baud 9600"));
    ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
    ASSERT_EQ(0, OpenPrinter(printer));
    ASSERT_EQ(0, OpenDrawer(drawer));
    ASSERT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
    printer.SetPropertyNumber(3, 1);
    ASSERT_EQ(0, printer.GetPropertyNumber(6));
    printer.SetPropertyNumber(kAsyncMode, c.async ? 1 : 0);
    ASSERT_TRUE(g_sim.Do("clear"));

    const long first = printer.CallResultCode(
        "PrintNormal", {DispatchArg::Long(kReceipt), DispatchArg::String(Receipt("first"))});
    ASSERT_EQ(0, first);
    {
      OpenDrawerCall open(drawer);
      // Printed while the drawer waits for the printer to be quiet, well inside the quiet time
      // but long after a drawer that did not wait would have pulsed: it goes out first.
      Sleep(300);
      EXPECT_EQ(0, printer.CallResultCode("PrintNormal", {DispatchArg::Long(kReceipt),
                                                          DispatchArg::String(Receipt("second"))}));
      EXPECT_EQ(0, open.Result());
    }
    EXPECT_EQ("open", g_sim.Value("get drawer"));
    const std::vector<std::string> commands = Commands();
    const size_t kick = IndexOf(commands, "ESC p");
    const size_t lastText = IndexOfText(commands, "second line 11");
    ASSERT_NE(std::string::npos, kick);
    ASSERT_NE(std::string::npos, lastText) << "the second receipt did not come out";
    EXPECT_LT(lastText, kick) << "the kick went out in the middle of the printer's output";
    EXPECT_LT(IndexOfText(commands, "first line 11"), kick);

    // The drawer leaves; the printer goes on printing on the port.
    EXPECT_EQ(0, drawer.Close());
    ASSERT_TRUE(g_sim.Do("clear"));
    EXPECT_EQ(0,
              printer.CallResultCode("PrintNormal", {DispatchArg::Long(kReceipt),
                                                     DispatchArg::String("after the drawer\n")}));
    EXPECT_TRUE(g_sim.Do("wait lines 1 " + std::to_string(kBound)));
    const std::vector<std::string> printed = g_sim.Send("get printed").data;
    EXPECT_NE(printed.end(), std::find(printed.begin(), printed.end(), "after the drawer"));
    EXPECT_EQ(0, printer.Close());
  }
}

// A receipt that takes a 9600 baud line seconds: the printer's synchronous write of it ends
// long after it began. The drawer asked to open meanwhile counts the printer's quiet time from
// the end of the write, so a receipt printed shortly after still goes out before the kick. A
// TCP or parallel printer reads at the rig's pace: at 9600 baud the kernel's buffers alone
// would hold seconds of output behind the kick.
TEST_F(DrawerPrinterTest, TheKickWaitsForTheEndOfALongWrite) {
  ASSERT_TRUE(g_sim.Do(Rig().pace.empty() ? "set baud 9600" : Rig().pace));
  ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
  ASSERT_EQ(0, OpenPrinter(printer, 6));
  ASSERT_EQ(0, OpenDrawer(drawer));
  ASSERT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  printer.SetPropertyNumber(3, 1);
  ASSERT_EQ(0, printer.GetPropertyNumber(6));
  ASSERT_TRUE(g_sim.Do("clear"));

  std::string longReceipt;
  for (int i = 0; i < 8; ++i) longReceipt += Receipt("long");
  long printed = -1;
  std::thread print([&] {
    printed = printer.CallResultCode(
        "PrintNormal", {DispatchArg::Long(kReceipt), DispatchArg::String(longReceipt)});
  });
  // The write is under way when the drawer is asked to open.
  const bool started = g_sim.Do("wait bytes 200 " + std::to_string(kBound));
  OpenDrawerCall open(drawer);
  print.join();
  ASSERT_TRUE(started);
  ASSERT_EQ(0, printed);
  Sleep(300);  // well inside the quiet time after the write
  EXPECT_EQ(0, printer.CallResultCode("PrintNormal", {DispatchArg::Long(kReceipt),
                                                      DispatchArg::String(Receipt("after"))}));
  EXPECT_EQ(0, open.Result());
  const std::vector<std::string> commands = Commands();
  const size_t kick = IndexOf(commands, "ESC p");
  ASSERT_NE(std::string::npos, kick);
  EXPECT_LT(IndexOfText(commands, "long line 11"), kick);
  EXPECT_LT(IndexOfText(commands, "after line 11"), kick)
      << "the kick went out right after the long write, inside the printer's quiet time";
  EXPECT_EQ(0, drawer.Close());
  EXPECT_EQ(0, printer.Close());
}

// ---- Another process
// ------------------------------------------------------------------------------------

constexpr char kHoldFlag[] = "--hold-drawer";

std::string EventName(const char* what, DWORD pid) {
  return std::string("DrawerPrinterE2E.") + what + "." + std::to_string(pid);
}

// The other process: claims the drawer, says so, and holds it until told to let go.
int HoldDrawer() {
  ComApartment com;
  const DWORD parent =
      static_cast<DWORD>(std::strtoul(Env("DRAWER_E2E_PARENT").c_str(), nullptr, 10));
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, EventName("held", parent).c_str());
  HANDLE letGo = CreateEventA(nullptr, TRUE, FALSE, EventName("letgo", parent).c_str());
  if (held == nullptr || letGo == nullptr) return 90;
  ControlObject drawer(DeviceClass::CashDrawer);
  IDispatch* service = CreateRigDrawer();
  if (service == nullptr) return 91;
  const OpenReport r = drawer.OpenCreated(service, DrawerKey());
  service->Release();
  if (r.result != 0) return 92;
  const long claim = drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)});
  if (claim != 0) return static_cast<int>(claim);
  SetEvent(held);
  const bool told = WaitForSingleObject(letGo, 60000) == WAIT_OBJECT_0;
  drawer.Close();
  CloseHandle(held);
  CloseHandle(letGo);
  return told ? 0 : 93;
}

class OtherProcess {
 public:
  OtherProcess()
      : held_(CreateEventA(nullptr, TRUE, FALSE, EventName("held", GetCurrentProcessId()).c_str())),
        letGo_(
            CreateEventA(nullptr, TRUE, FALSE, EventName("letgo", GetCurrentProcessId()).c_str())) {
    std::memset(&pi_, 0, sizeof pi_);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    SetEnvironmentVariableA("DRAWER_E2E_PARENT", std::to_string(GetCurrentProcessId()).c_str());
    std::string cmd = std::string("\"") + exe + "\" " + kHoldFlag;
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    started_ = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                              &pi_) != 0;
  }
  ~OtherProcess() {
    if (started_) {
      LetGo();
      if (WaitForSingleObject(pi_.hProcess, kBound) != WAIT_OBJECT_0)
        TerminateProcess(pi_.hProcess, 97);
      CloseHandle(pi_.hThread);
      CloseHandle(pi_.hProcess);
    }
    CloseHandle(held_);
    CloseHandle(letGo_);
  }
  // True once it holds the drawer; false when it ended or did not get there in time.
  bool Holds() {
    if (!started_) return false;
    const HANDLE either[] = {held_, pi_.hProcess};
    return WaitForMultipleObjects(2, either, FALSE, kBound) == WAIT_OBJECT_0;
  }
  void LetGo() { SetEvent(letGo_); }
  // Its exit code once it ended, -1 when it did not end in time.
  long Ended() {
    if (!started_ || WaitForSingleObject(pi_.hProcess, kBound) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  HANDLE held_, letGo_;
  PROCESS_INFORMATION pi_;
  bool started_ = false;
};

TEST_F(DrawerPrinterTest, APortHeldByAnotherProcessRefusesThisProcessesClaimsWith112) {
  ControlObject drawer(DeviceClass::CashDrawer), printer(DeviceClass::POSPrinter);
  ASSERT_EQ(0, OpenDrawer(drawer));
  ASSERT_EQ(0, OpenPrinter(printer));
  {
    OtherProcess other;
    ASSERT_TRUE(other.Holds());
    if (RigBehaviour().connectionPerProcess) {
      // This process connects on its own; the printer, which serves one connection, resets it,
      // and the printer's claim finds no printer behind it.
      EXPECT_NE(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
      EXPECT_EQ(0, printer.GetPropertyNumber(1));
    } else {
      EXPECT_EQ(112, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
      EXPECT_EQ(0, drawer.GetPropertyNumber(1));
      EXPECT_EQ(112, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
      EXPECT_EQ(0, printer.GetPropertyNumber(1));
    }
    other.LetGo();
    EXPECT_EQ(0, other.Ended());
  }
  // The port is free once the other process let go.
  EXPECT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  EXPECT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  EXPECT_EQ(0, drawer.Close());
  EXPECT_EQ(0, printer.Close());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kHoldFlag) return HoldDrawer();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
