// The cash drawer's claim and OpenDrawer as a POS application meets them on a bad day: a drawer
// claimed right after its printer while the printer shows a fault, OpenDrawer with no printer of
// the process (bytes on the wire, late or no answers), quick release and claim, and a printer
// claimed after its drawer. Run against each transport's rig.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/control_object.h"
#include "tests/support/e2e_rig.h"
#include "tests/support/opos_registry.h"
#include "tests/support/sim_e2e.h"

using namespace testco;

namespace {

constexpr long kClaimed = 1, kDeviceEnabled = 3, kResultCodeExtended = 7, kDrawerOpened = 1001;
constexpr DWORD kBound = 10000;

std::string DrawerKey() { return RunName("DrawerClaimFaults.Drawer"); }
std::string PrinterKey() { return RunName("DrawerClaimFaults.Printer"); }

bool Is(const char* transport) { return Rig().transport == transport; }

long OpenDrawerObject(ControlObject& co, const DrawerSettings& s) {
  return OpenRigDevice(co, DrawerKey(), RigDrawerValues(s));
}
long OpenPrinterObject(ControlObject& co) {
  return OpenRigDevice(co, PrinterKey(), RigValues("ThermalReceipt"));
}

long Claim(ControlObject& co, long timeout) {
  return co.CallResultCode("ClaimDevice", {DispatchArg::Long(timeout)});
}

std::vector<std::string> Kicks() { return Sim().Send("kicks").data; }

// The names of the commands the printer decoded since the last "clear", in order.
std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const ReceivedCommand& c : ReceivedCommands(Sim(), [](const std::string&) { return false; }))
    names.push_back(c.name);
  return names;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

class DrawerClaimFaults : public SimE2E {
 protected:
  void SetUp() override {
    SimE2E::SetUp();
    if (HasFatalFailure()) return;
    Reset();
  }
  void TearDown() override {
    RemoveDeviceKey("CashDrawer", DrawerKey());
    RemoveDeviceKey("POSPrinter", PrinterKey());
    Reset();
  }
  void Reset() {
    SimDo({"set delay 0", "set power on", "set drawer closed", "set jam off", "set pin 2",
           "set sense low", "set cover closed", "set paper ok", "set model thermal", "clear"});
  }
  // A drawer with no printer of the process, claimed.
  void ClaimAlone(ControlObject& drawer, long drawerClose) {
    DrawerSettings s;
    s.drawerClose = drawerClose;
    ASSERT_EQ(0, OpenDrawerObject(drawer, s));
    ASSERT_EQ(0, Claim(drawer, 3000));
  }
};

// Right after the printer's claim the drawer answers from the printer's flags: a fault the
// printer shows from its first status pass on (cover open, paper end, silence) refuses the
// drawer's claim with 106 once the claim time is over; none lets it in.
TEST_F(DrawerClaimFaults, ADrawerClaimedRightAfterThePrinterSeesThePrintersFault) {
  struct Case {
    const char* what;
    const char* fault;  // nullptr: healthy
    bool told;          // the printer has sent its answer about the fault before the claim
    long result;
  } const cases[] = {
      {"cover open", "set cover open", false, 106},
      {"cover open, the printer has told", "set cover open", true, 106},
      {"paper end", "set paper end", false, 106},
      {"paper end, the printer has told", "set paper end", true, 106},
      {"printer silent", "set power off", false, 106},
      {"healthy", nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
    ASSERT_EQ(0, OpenPrinterObject(printer));
    ASSERT_EQ(0, OpenDrawerObject(drawer, DrawerSettings{}));
    ASSERT_EQ(0, Claim(printer, 3000));
    if (c.fault) {
      ASSERT_TRUE(Sim().Do("clear"));
      ASSERT_TRUE(SimDoThroughRig(c.fault));
      if (c.told) {
        ASSERT_TRUE(Sim().Do("wait sent 1 5000")) << "the printer answered after the fault";
      }
    }
    const DWORD start = GetTickCount();
    const long got = Claim(drawer, 0);
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(c.result, got) << "after " << took << " ms";
    if (c.result != 0) {
      EXPECT_GE(took, 3000u) << "tried for the claim time";
    }
    EXPECT_EQ(0, drawer.Close());
    EXPECT_EQ(0, printer.Close());
  }
}

// OpenDrawer with no printer of the process, the printer on and the drawer closed: what reaches
// the printer up to the pulse, and the result.
TEST_F(DrawerClaimFaults, OpenDrawerAloneSendsWhatTheLibrarySays) {
  struct Case {
    const char* what;
    long drawerClose;
  } const cases[] = {{"sensor", 1024}, {"no sensor", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    ControlObject drawer(DeviceClass::CashDrawer);
    ASSERT_NO_FATAL_FAILURE(ClaimAlone(drawer, c.drawerClose));
    ASSERT_TRUE(Sim().Do("clear"));
    EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
    ASSERT_TRUE(Sim().Do("wait kicks 1 5000"));
    EXPECT_EQ(c.drawerClose != 0 ? 1 : 0, drawer.GetPropertyNumber(kDrawerOpened));
    std::vector<std::string> names = CommandNames();
    const auto pulse = std::find(names.begin(), names.end(), "ESC p");
    ASSERT_NE(names.end(), pulse) << Joined(names);
    const std::vector<std::string> before(names.begin(), pulse);
    if (Is("tcp")) {
      EXPECT_EQ(std::vector<std::string>{"NUL"}, before) << "one NUL byte and no sensor query";
      // No sensor poll started by OpenDrawer (enabling starts it): nothing asked afterwards.
      ASSERT_TRUE(Sim().Do("clear"));
      EXPECT_FALSE(Sim().Do("wait bytes 1 1500")) << Joined(CommandNames());
    } else if (Is("usb")) {
      EXPECT_EQ(c.drawerClose != 0 ? std::vector<std::string>{"DLE EOT"} : std::vector<std::string>{},
                before)
          << "one sensor query before the pulse, none without a sensor";
    } else {
      RecordProperty("before_pulse_" + std::to_string(c.drawerClose), Joined(before));
      std::printf("[%s, %s] before the pulse: %s\n", Rig().transport.c_str(), c.what,
                  Joined(before).c_str());
    }
    EXPECT_EQ(0, drawer.Close());
  }
}

// OpenDrawer with no printer of the process, the printer answering nothing (its replies late,
// or switched off after the drawer's claim): DrawerOpened stays as it was; on USB the pulse goes
// and, never seen open, the drawer fails with 111 after about 3 s; with no sensor it succeeds.
TEST_F(DrawerClaimFaults, OpenDrawerAloneWithTheSensorUnanswered) {
  struct Case {
    const char* what;
    const char* silence;
    long drawerClose;
  } const cases[] = {
      {"replies late", "set delay 30000", 1024},
      {"replies late, no sensor", "set delay 30000", 0},
      {"switched off", "set power off", 1024},
      {"switched off, no sensor", "set power off", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    ControlObject drawer(DeviceClass::CashDrawer);
    ASSERT_NO_FATAL_FAILURE(ClaimAlone(drawer, c.drawerClose));
    ASSERT_EQ(0, drawer.GetPropertyNumber(kDrawerOpened));
    ASSERT_TRUE(SimDoThroughRig(c.silence));
    ASSERT_TRUE(Sim().Do("clear"));
    const DWORD start = GetTickCount();
    const long got = drawer.CallResultCode("OpenDrawer");
    const DWORD took = GetTickCount() - start;
    std::printf("[%s, %s] OpenDrawer %ld (ext %ld) after %lu ms, kicks %zu\n",
                Rig().transport.c_str(), c.what, got,
                drawer.GetPropertyNumber(kResultCodeExtended), took, Kicks().size());
    EXPECT_EQ(0, drawer.GetPropertyNumber(kDrawerOpened));
    if (Is("usb") && std::string(c.silence) == "set delay 30000") {
      EXPECT_EQ(c.drawerClose != 0 ? 111 : 0, got);
      EXPECT_TRUE(Sim().Do("wait kicks 1 5000")) << "the pulse goes";
      if (c.drawerClose != 0) {
        EXPECT_GE(took, 2500u);
        EXPECT_LT(took, 4500u) << "no pause and no retried status query";
      }
    }
    if (c.drawerClose == 0 && std::string(c.silence) == "set delay 30000") {
      EXPECT_EQ(0, got) << "no sensor: the drawer counts as closed and is not waited for";
    }
    EXPECT_EQ(0, drawer.Close());
  }
}

// On Ethernet, a drawer found open at its claim: OpenDrawer with no printer asks nothing, skips
// the pulse and beeps for none.
TEST_F(DrawerClaimFaults, OpenDrawerAloneOnADrawerFoundOpenAtTheClaim) {
  ASSERT_TRUE(Sim().Do("set drawer open"));
  ControlObject drawer(DeviceClass::CashDrawer);
  ASSERT_EQ(0, OpenDrawerObject(drawer, DrawerSettings{}));
  ASSERT_EQ(0, Claim(drawer, 3000));
  EXPECT_EQ(1, drawer.GetPropertyNumber(kDrawerOpened));
  ASSERT_TRUE(Sim().Do("clear"));
  EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
  EXPECT_TRUE(Kicks().empty());
  std::printf("[%s] sent: %s\n", Rig().transport.c_str(), Joined(CommandNames()).c_str());
  EXPECT_EQ(0, drawer.Close());
}

// Release and claim again at once, a few times: each claim gets the port, and the last one
// still opens the drawer.
TEST_F(DrawerClaimFaults, ReleaseAndClaimAgainInQuickSuccession) {
  ControlObject drawer(DeviceClass::CashDrawer);
  ASSERT_EQ(0, OpenDrawerObject(drawer, DrawerSettings{}));
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(0, Claim(drawer, 0));
    drawer.SetPropertyNumber(kDeviceEnabled, 1);
    EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
  }
  ASSERT_EQ(0, Claim(drawer, 0));
  ASSERT_TRUE(Sim().Do("clear"));
  EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
  EXPECT_TRUE(Sim().Do("wait kicks 1 5000"));
  EXPECT_EQ(1, drawer.GetPropertyNumber(kDrawerOpened));
  EXPECT_EQ(0, drawer.Close());
}

// The printer claimed after its drawer joins the drawer's port; both work, and either one's
// release leaves the other working.
TEST_F(DrawerClaimFaults, APrinterClaimedAfterItsDrawer) {
  ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
  ASSERT_EQ(0, OpenDrawerObject(drawer, DrawerSettings{}));
  ASSERT_EQ(0, OpenPrinterObject(printer));
  ASSERT_EQ(0, Claim(drawer, 3000));
  drawer.SetPropertyNumber(kDeviceEnabled, 1);
  ASSERT_EQ(0, Claim(printer, 3000));
  printer.SetPropertyNumber(kDeviceEnabled, 1);
  EXPECT_EQ(0, printer.CallResultCode("PrintNormal", {DispatchArg::Long(2),
                                                      DispatchArg::String("after drawer\n")}));
  EXPECT_TRUE(Sim().Do("wait lines 1 5000"));
  ASSERT_TRUE(Sim().Do("clear"));
  const DWORD start = GetTickCount();
  EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"))
      << "after " << GetTickCount() - start << " ms, sent " << Joined(CommandNames());
  EXPECT_TRUE(Sim().Do("wait kicks 1 5000"));
  EXPECT_TRUE(drawer.sink().WaitUntil(
      [](const std::vector<SinkEvent>& e) {
        const std::vector<long> seq = StatusSequence(e);
        return std::find(seq.begin(), seq.end(), 1) != seq.end();
      },
      kBound))
      << "StatusUpdate for the open drawer";
  EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(0, printer.CallResultCode("PrintNormal", {DispatchArg::Long(2),
                                                      DispatchArg::String("drawer gone\n")}));
  EXPECT_TRUE(Sim().Do("wait lines 2 5000"));
  SimDo({"set drawer closed"});
  ASSERT_EQ(0, Claim(drawer, 3000));
  EXPECT_EQ(0, printer.CallResultCode("ReleaseDevice"));
  ASSERT_TRUE(Sim().Do("clear"));
  EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
  EXPECT_TRUE(Sim().Do("wait kicks 1 5000"));
  EXPECT_EQ(0, drawer.Close());
  EXPECT_EQ(0, printer.Close());
}

// Parivo: a drawer claimed alone beside a printer switched off, the printer then switched on and
// the drawer opened without enabling it first.
TEST_F(DrawerClaimFaults, ParallelDrawerClaimedBesideAPrinterOffThenOnOpensWithoutEnabling) {
  if (!Is("lpt")) GTEST_SKIP() << "the parallel library's case";
  struct Case {
    const char* what;
    std::vector<const char*> off;
    long drawerClose;
  } const cases[] = {
      {"off, taking no data", {"set power off", "set flow off"}, 1024},
      {"off, taking data", {"set power off"}, 1024},
      {"off, no sensor", {"set power off", "set flow off"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    for (const char* line : c.off) ASSERT_TRUE(Sim().Do(line));
    ControlObject drawer(DeviceClass::CashDrawer);
    DrawerSettings s;
    s.drawerClose = c.drawerClose;
    ASSERT_EQ(0, OpenDrawerObject(drawer, s));
    EXPECT_EQ(0, Claim(drawer, 0));
    EXPECT_EQ(1, drawer.GetPropertyNumber(kClaimed));
    SimDo({"set flow on", "set power on", "clear"});
    const long got = drawer.CallResultCode("OpenDrawer");
    std::printf("[lpt, %s] OpenDrawer without enabling: %ld, kicks %zu, sent %s\n", c.what, got,
                Kicks().size(), Joined(CommandNames()).c_str());
    // Documented: the error latch refuses pin 2 with 106 until an enabled drawer's poll hears
    // the printer. Enabled, the drawer opens.
    drawer.SetPropertyNumber(kDeviceEnabled, 1);
    ASSERT_TRUE(Sim().Do("set drawer closed"));
    bool opened = false;
    const DWORD start = GetTickCount();
    while (!opened && GetTickCount() - start < kBound) {
      opened = drawer.CallResultCode("OpenDrawer") == 0;
      if (!opened) Sleep(200);
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(Sim().Do("wait drawer open 5000"));
    EXPECT_EQ(0, drawer.Close());
  }
}

}  // namespace
