// The parallel library's cash drawer end to end: Parivo's drawer (beside its printer, or alone)
// through the test control object against the simulated printer on an LPT port. Its OpenDrawer
// asks nothing before the pulse and goes by the state it knows; its release pauses unless
// CloseService releases it.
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

constexpr long kDrawerOpened = 1001, kResultCodeExtended = 7;

std::string DrawerKey() { return RunName("ParallelDrawerE2E.Drawer"); }
std::string PrinterKey() { return RunName("ParallelDrawerE2E.Printer"); }

long OpenDrawer(ControlObject& co, const DrawerSettings& s) {
  return OpenRigDevice(co, DrawerKey(), RigDrawerValues(s));
}

long OpenPrinter(ControlObject& co) {
  return OpenRigDevice(co, PrinterKey(), RigValues("ThermalReceipt"));
}

std::vector<std::string> Kicks() { return Sim().Send("kicks").data; }

// What the printer received since the last "clear", as bytes.
std::vector<unsigned char> Received() {
  const std::string text = Sim().Value("get bytes");
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < text.size(); i += 3)
    out.push_back(static_cast<unsigned char>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

// How often `request` occurs in `bytes`.
size_t Count(const std::vector<unsigned char>& bytes, const std::vector<unsigned char>& request) {
  size_t n = 0;
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), request.begin(), request.end())) != bytes.end();
       at += static_cast<long>(request.size()))
    ++n;
  return n;
}

// Dialogs made on this thread while it lives: the self-closing pauses of a call made here.
class DialogCount {
 public:
  DialogCount() {
    count_ = 0;
    hook_ = SetWindowsHookExW(WH_CBT, &DialogCount::Hook, nullptr, GetCurrentThreadId());
  }
  ~DialogCount() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  bool Hooked() const { return hook_ != nullptr; }
  int Count() const { return count_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      wchar_t name[32] = {0};
      GetClassNameW(reinterpret_cast<HWND>(wParam), name, 32);
      if (std::wstring(name) == L"#32770") ++count_;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static int count_;
  HHOOK hook_;
};
int DialogCount::count_ = 0;

class ParallelDrawerE2E : public SimE2E {
 protected:
  void SetUp() override {
    SimE2E::SetUp();
    if (HasFatalFailure()) return;
    SimDo({"set flow on", "set power on", "set drawer closed", "set pin 2", "set sense low",
           "set cover closed", "set paper ok", "set delay 0", "set model thermal", "clear"});
  }
  void TearDown() override {
    RemoveDeviceKey("CashDrawer", DrawerKey());
    RemoveDeviceKey("POSPrinter", PrinterKey());
  }
};

// Beside the printer: a pin other than 2 or 5 sends no kick, and the drawer not seen open after
// the looks fails with 111; a drawer known open beeps and gets no kick.
TEST_F(ParallelDrawerE2E, OpenDrawerGoesByTheStateItKnows) {
  {
    ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
    DrawerSettings s;
    s.pin = 3;
    ASSERT_EQ(0, OpenPrinter(printer));
    ASSERT_EQ(0, OpenDrawer(drawer, s));
    ASSERT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    ASSERT_TRUE(Sim().Do("clear"));
    const DWORD start = GetTickCount();
    EXPECT_EQ(111, drawer.CallResultCode("OpenDrawer"));
    EXPECT_GE(GetTickCount() - start, 3000u) << "the drawer was looked for 31 times, 100 ms apart";
    EXPECT_EQ(100003, drawer.GetPropertyNumber(kResultCodeExtended));
    EXPECT_TRUE(Kicks().empty()) << "pin 3 has no kick";
    EXPECT_EQ(0, drawer.Close());
    EXPECT_EQ(0, printer.Close());
  }
  {
    ASSERT_TRUE(Sim().Do("set drawer open"));
    ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
    ASSERT_EQ(0, OpenPrinter(printer));
    ASSERT_EQ(0, OpenDrawer(drawer, DrawerSettings{}));
    ASSERT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    // The printer's status thread reads the drawer from the printer's first status block.
    ASSERT_TRUE(printer.sink().WaitUntil(
        [&](const std::vector<SinkEvent>&) {
          return drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}) == 0 &&
                 drawer.GetPropertyNumber(kDrawerOpened) == 1;
        },
        10000));
    ASSERT_TRUE(Sim().Do("clear"));
    EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
    EXPECT_TRUE(Kicks().empty()) << "a drawer known open was kicked";
    EXPECT_EQ(0, drawer.Close());
    EXPECT_EQ(0, printer.Close());
  }
}

// Beside a claimed thermal printer the drawer's claim asks the printer nothing and goes by its
// status: a cover open or paper end refuses it (106 once the claim time is over), a healthy
// printer lets it in.
TEST_F(ParallelDrawerE2E, ADrawerClaimBesideAThermalPrinterGoesByThePrintersStatus) {
  struct Case {
    const char* what;
    const char* fault;
    long statusUpdate;
    long result;
  } const cases[] = {
      {"cover open", "set cover open", 11, 106},
      {"paper end", "set paper end", 24, 106},
      {"healthy", nullptr, 26, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimDo({"set cover closed", "set paper ok"});
    ControlObject printer(DeviceClass::POSPrinter), drawer(DeviceClass::CashDrawer);
    ASSERT_EQ(0, OpenPrinter(printer));
    ASSERT_EQ(0, OpenDrawer(drawer, DrawerSettings{}));
    ASSERT_EQ(0, printer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    printer.SetPropertyNumber(3, 1);  // DeviceEnabled: the printer reports what its port knows
    if (c.fault) {
      ASSERT_TRUE(Sim().Do(c.fault));
    }
    ASSERT_TRUE(printer.sink().WaitUntil(
        [&](const std::vector<SinkEvent>& events) {
          const std::vector<long> data = StatusData(events);
          return !data.empty() && data.back() == c.statusUpdate;
        },
        10000))
        << "the printer did not report it";
    const DWORD start = GetTickCount();
    EXPECT_EQ(c.result, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
    if (c.result != 0) {
      EXPECT_GE(GetTickCount() - start, 3000u) << "asked for the claim time";
    }
    EXPECT_EQ(0, drawer.Close());
    EXPECT_EQ(0, printer.Close());
  }
  SimDo({"set cover closed", "set paper ok"});
}

// Alone on the port: the pulse goes out, and the drawer is seen open.
TEST_F(ParallelDrawerE2E, ADrawerAloneOnThePort) {
  ControlObject drawer(DeviceClass::CashDrawer);
  ASSERT_EQ(0, OpenDrawer(drawer, DrawerSettings{}));
  ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  ASSERT_TRUE(Sim().Do("clear"));
  EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
  EXPECT_EQ(1u, Kicks().size());
  EXPECT_EQ(1, drawer.GetPropertyNumber(kDrawerOpened));
  EXPECT_EQ(0, drawer.Close());
}

// Alone on the null device, which no printer is behind: refused as the printer's claim is
// (106), with or without a sensor.
TEST_F(ParallelDrawerE2E, ADrawerAloneOnTheNullDeviceIsNotClaimed) {
  struct Case {
    const char* what;
    const char* port;
    long drawerClose;
  } const cases[] = {
      {"NUL", "NUL", 1024},
      {"NUL, no sensor", "NUL", 0},
      {"NUL by its device path", "\\\\.\\NUL", 1024},
      // Wine gives a Unix memory device the null device's type.
      {"a Unix memory device", "/dev/zero", 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlObject drawer(DeviceClass::CashDrawer);
    DrawerSettings s;
    s.drawerClose = c.drawerClose;
    ASSERT_EQ(0, OpenRigDevice(drawer, DrawerKey(),
                               WithValue(RigDrawerValues(s), RegistryValue::Text("Port", c.port))));
    EXPECT_EQ(106, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
    EXPECT_EQ(0, drawer.GetPropertyNumber(1)) << "Claimed";
    EXPECT_EQ(103, drawer.CallResultCode("OpenDrawer"));
    EXPECT_EQ(0, drawer.Close());
  }
}

// Alone beside a printer that answers nothing yet (switched off, or answering long after the
// claim gave up): the drawer is claimed, closed as far as it knows, and the printer got one NUL
// byte and the sensor queries, nothing else. Once the printer is on, the enabled drawer's
// sensor poll hears it and the drawer opens.
TEST_F(ParallelDrawerE2E, ADrawerAloneBesideASilentPrinterIsClaimedAndOpensOnceItIsOn) {
  struct Case {
    const char* what;
    std::vector<const char*> silence;
    bool keepsWhatItGets;  // the printer takes the bytes in (and answers them late)
    long drawerClose;
  } const cases[] = {
      {"a printer switched off", {"set power off", "set flow off"}, false, 1024},
      {"a printer switched off, no sensor", {"set power off", "set flow off"}, false, 0},
      {"a printer that answers too late", {"set delay 30000"}, true, 1024},
      {"a printer that answers too late, no sensor", {"set delay 30000"}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Sim().Do("clear"));
    for (const char* line : c.silence) ASSERT_TRUE(Sim().Do(line)) << line;
    ControlObject drawer(DeviceClass::CashDrawer);
    DrawerSettings s;
    s.drawerClose = c.drawerClose;
    ASSERT_EQ(0, OpenDrawer(drawer, s));
    EXPECT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
    EXPECT_EQ(1, drawer.GetPropertyNumber(1)) << "Claimed";
    EXPECT_EQ(0, drawer.GetPropertyNumber(kDrawerOpened));
    if (c.keepsWhatItGets) {
      const std::vector<unsigned char> got = Received();
      const std::vector<unsigned char> sensor = {0x10, 0x04, 0x01};
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(0x00, got[0]) << "the claim's NUL byte first";
      EXPECT_EQ(got.size() - 1, Count(got, sensor) * sensor.size())
          << "then the sensor queries alone";
      EXPECT_EQ(c.drawerClose == 0, Count(got, sensor) == 0) << "queries without a sensor";
    }
    // On, with nothing late left to answer.
    SimDo({"set delay 0", "set power off", "set flow on", "set power on", "clear"});
    drawer.SetPropertyNumber(3, 1);  // DeviceEnabled: the sensor poll runs
    if (c.drawerClose != 0) {
      ASSERT_TRUE(drawer.sink().WaitUntil(
          [](const std::vector<SinkEvent>& events) { return !StatusData(events).empty(); },
          10000))
          << "the sensor poll heard the printer";
      EXPECT_EQ(std::vector<long>{0}, StatusData(drawer.sink().Events())) << "closed";
    }
    EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
    EXPECT_TRUE(Sim().Do("wait kicks 1 5000"));
    EXPECT_EQ(1u, Kicks().size());
    EXPECT_TRUE(Sim().Do("wait drawer open 5000"));
    EXPECT_EQ(c.drawerClose != 0 ? 1 : 0, drawer.GetPropertyNumber(kDrawerOpened));
    EXPECT_EQ(0, drawer.Close());
    SimDo({"set drawer closed", "clear"});
  }
}

// Alone, OpenDrawer goes by the state the port holds at each look, which the sensor poll keeps:
// it does not ask the printer itself at every look. A drawer opened by hand meanwhile is seen.
TEST_F(ParallelDrawerE2E, OpenDrawerAloneLooksAtTheStateTheSensorPollKeeps) {
  DrawerSettings s;
  s.pin = 3;  // no kick: the drawer moves only when the test says so
  {
    ControlObject drawer(DeviceClass::CashDrawer);
    ASSERT_EQ(0, OpenDrawer(drawer, s));
    ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    ASSERT_TRUE(Sim().Do("clear"));
    EXPECT_EQ(111, drawer.CallResultCode("OpenDrawer"));
    // 31 looks 100 ms apart; the poll asks every 500 ms.
    const size_t asked = Count(Received(), {0x10, 0x04, 0x01});
    EXPECT_GE(asked, 1u) << "the sensor poll ran";
    EXPECT_LT(asked, 16u) << "asked at every look";
    EXPECT_EQ(0, drawer.Close());
  }
  {
    ControlObject drawer(DeviceClass::CashDrawer);
    ASSERT_EQ(0, OpenDrawer(drawer, s));
    ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    EXPECT_EQ(0, drawer.GetPropertyNumber(kDrawerOpened));
    ASSERT_TRUE(Sim().Do("set drawer open"));
    EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer")) << "the drawer opened by hand";
    EXPECT_EQ(1, drawer.GetPropertyNumber(kDrawerOpened));
    EXPECT_EQ(0, drawer.Close());
    ASSERT_TRUE(Sim().Do("set drawer closed"));
  }
}

// The application's release pauses twice (before the threads stop, after the port is left);
// CloseService's release does not pause.
TEST_F(ParallelDrawerE2E, AReleaseByTheApplicationPausesAndOneByCloseServiceDoesNot) {
  struct Case {
    const char* what;
    bool byClose;
    int pauses;
  } const cases[] = {
      {"ReleaseDevice", false, 2},
      {"CloseService", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlObject drawer(DeviceClass::CashDrawer);
    ASSERT_EQ(0, OpenDrawer(drawer, DrawerSettings{}));
    ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    DialogCount dialogs;
    ASSERT_TRUE(dialogs.Hooked());
    if (c.byClose) {
      EXPECT_EQ(0, drawer.Close());
    } else {
      EXPECT_EQ(0, drawer.CallResultCode("ReleaseDevice"));
    }
    EXPECT_EQ(c.pauses, dialogs.Count());
    if (!c.byClose) {
      EXPECT_EQ(0, drawer.Close());
    }
  }
}

}  // namespace
