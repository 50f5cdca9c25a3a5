// The parallel library's cash drawer end to end: Parivo's drawer (beside its printer, or alone)
// through the test control object against the simulated printer on an LPT port. Its OpenDrawer
// asks nothing before the pulse and goes by the state it knows; its release pauses unless
// CloseService releases it.
#include <gtest/gtest.h>
#include <windows.h>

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

// Alone on the port: the claim's sensor poll unanswered leaves DrawerOpened 0; the pulse goes
// out, and the drawer is seen open.
TEST_F(ParallelDrawerE2E, ADrawerAloneOnThePort) {
  {
    ASSERT_TRUE(Sim().Do("set power off"));
    ControlObject drawer(DeviceClass::CashDrawer);
    ASSERT_EQ(0, OpenDrawer(drawer, DrawerSettings{}));
    ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
    EXPECT_EQ(0, drawer.GetPropertyNumber(kDrawerOpened));
    EXPECT_EQ(0, drawer.Close());
    ASSERT_TRUE(Sim().Do("set power on"));
  }
  ControlObject drawer(DeviceClass::CashDrawer);
  ASSERT_EQ(0, OpenDrawer(drawer, DrawerSettings{}));
  ASSERT_EQ(0, drawer.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  ASSERT_TRUE(Sim().Do("clear"));
  EXPECT_EQ(0, drawer.CallResultCode("OpenDrawer"));
  EXPECT_EQ(1u, Kicks().size());
  EXPECT_EQ(1, drawer.GetPropertyNumber(kDrawerOpened));
  EXPECT_EQ(0, drawer.Close());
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
