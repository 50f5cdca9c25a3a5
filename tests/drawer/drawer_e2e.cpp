// The CashDrawer service object of the rig's library as an application drives it: through the test
// control object, against the simulated printer (tests/support/run_sim_e2e.sh sets it up).
// The simulator records the kicks and is told when the drawer is opened or closed by hand.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/dialogs/dialog_script.h"
#include "tests/support/control_object.h"
#include "tests/support/debugger_texts.h"
#include "tests/support/drawer_wait_call.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"
#include "tests/support/e2e_rig.h"
#include "tests/support/sim_e2e.h"

using namespace testco;

namespace {

// Names of this run's own (RunName): shards run side by side, each with its printer on its own
// port, and share the prefix's registry and temporary folder.
const std::string kDeviceName = RunName("DrawerEndToEnd");
const char* const kDevice = kDeviceName.c_str();
constexpr DWORD kBound = 10000;  // the longest any single wait of these tests may take

escpos::sim::SimControl& g_sim = Sim();

bool WaitFor(const std::function<bool()>& done, DWORD ms = kBound) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start > ms) return false;
    Sleep(20);
  }
}

// Kicks the simulator recorded, e.g. "pin=2 on=100 off=200 opens=1".
std::vector<std::string> Kicks() { return g_sim.Send("kicks").data; }

// The beep calls the drawer made, one "<Hz> <ms>" per beep.
std::vector<std::string> Beeps(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

class DrawerTest : public SimE2E {
 protected:
  void SetUp() override {
    SimE2E::SetUp();
    if (HasFatalFailure()) return;
    SimDo({"set drawer closed", "set jam off", "set pin 2", "set sense low", "clear"});
    if (HasFatalFailure()) return;
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    beepFile_ = std::string(tmp) + RunName("drawer_e2e_beeps") + ".txt";
    DeleteFileA(beepFile_.c_str());
    SetEnvironmentVariableA("OPOS_BEEP_RECORD", beepFile_.c_str());
  }
  void TearDown() override {
    RemoveDeviceKey("CashDrawer", kDevice);
    DeleteFileA(beepFile_.c_str());
  }

  // Writes the device entry and opens this build's drawer through the control object. The
  // object comes from the library's own class factory, not through the class registration,
  // which other checkouts sharing the Wine prefix may point at their own build.
  void OpenWith(ControlObject& co, const DrawerSettings& s) {
    ASSERT_EQ(ERROR_SUCCESS, WriteDeviceKey("CashDrawer", kDevice, Rig().library->drawerProgId,
                                            RigDrawerValues(s)));
    IDispatch* drawer = CreateRigDrawer();
    ASSERT_NE(nullptr, drawer);
    const OpenReport r = co.OpenCreated(drawer, kDevice);
    drawer->Release();
    ASSERT_EQ(kOposSuccess, r.result) << OpenStepName(r.step) << " " << r.openServiceResult;
  }

  std::string beepFile_;
};

TEST_F(DrawerTest, OpenClaimEnableReleaseClose) {
  ControlObject co(DeviceClass::CashDrawer);
  OpenWith(co, DrawerSettings{});
  EXPECT_EQ(2, co.GetPropertyNumber(9));  // State idle
  EXPECT_EQ(Rig().library->drawerDeviceName ? Rig().library->drawerDeviceName
                                            : Rig().library->drawerProgId,
            co.GetPropertyString(1000003));
  EXPECT_EQ(103, co.CallResultCode("OpenDrawer"));  // not claimed yet
  EXPECT_EQ(106, co.CallResultCode("ClaimDevice", {DispatchArg::Long(-1)}));
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  EXPECT_EQ(1, co.GetPropertyNumber(1));
  EXPECT_EQ(0, co.GetPropertyNumber(1001));  // closed at claim
  co.SetPropertyNumber(13, 1);               // PowerNotify without power reporting
  EXPECT_EQ(106, co.GetPropertyNumber(6));
  EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  EXPECT_EQ(106, co.GetPropertyNumber(6)) << "a second claim leaves ResultCode as it was";
  EXPECT_EQ(105, co.CallResultCode("CheckHealth", {DispatchArg::Long(1)}));
  co.SetPropertyNumber(3, 1);
  EXPECT_EQ(0, co.GetPropertyNumber(6));
  EXPECT_EQ(1, co.GetPropertyNumber(3));
  // Enabling twice starts no second gate opener; the release below must still end every thread.
  co.SetPropertyNumber(3, 1);
  EXPECT_EQ(0, co.CallResultCode("CheckHealth", {DispatchArg::Long(2)}));
  long data = 7;
  std::string text = "x";
  EXPECT_EQ(0, co.CallResultCode("DirectIO", {DispatchArg::Long(1), DispatchArg::LongRef(&data),
                                              DispatchArg::StringRef(&text)}));
  EXPECT_EQ(106, co.CallResultCode("DirectIO", {DispatchArg::Long(2), DispatchArg::LongRef(&data),
                                                DispatchArg::StringRef(&text)}));
  EXPECT_EQ(7, data);
  std::string stats;
  EXPECT_EQ(0, co.CallResultCode("RetrieveStatistics", {DispatchArg::StringRef(&stats)}));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(0, co.GetPropertyNumber(1));
  EXPECT_EQ(0, co.GetPropertyNumber(3));
  EXPECT_EQ(106, co.CallResultCode("ReleaseDevice"));
  // The port is free again: the drawer claims it once more.
  EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  EXPECT_EQ(0, co.Close());  // releases on the way
  EXPECT_EQ(101, co.CallResultCode("OpenDrawer"));
}

struct KickCase {
  const char* what;
  DrawerSettings settings;
  const char* simPin;  // the connector the simulated drawer hangs on
  bool jammed;
  long result;
  const char* kick;  // the kick record expected, "" for none
  bool opened;
};

TEST_F(DrawerTest, OpenDrawerPulsesTheConfiguredPinAndWaitsForTheSensor) {
  const KickCase cases[] = {
      {"pin 2, 100/200 ms", {2, 100, 200, 1024, 1}, "2", false, 0, "pin=2 on=100 off=200", true},
      {"pin 5, 60/20 ms", {5, 60, 20, 1024, 1}, "5", false, 0, "pin=5 on=60 off=20", true},
      {"sensor sense inverted, OpenLevel 0",
       {2, 100, 100, 1024, 0},
       "2",
       false,
       0,
       "pin=2 on=100 off=100",
       true},
      {"no pin configured", {0, 100, 200, 1024, 1}, "2", false, 111, "", false},
      {"jammed drawer", {2, 100, 200, 1024, 1}, "2", true, 111, "pin=2 on=100 off=200", false},
      {"no sensor: success right after the kick",
       {2, 100, 200, 0, 1},
       "2",
       true,
       0,
       "pin=2 on=100 off=200",
       false},
      {"odd times round down to 2 ms units",
       {5, 101, 203, 1024, 1},
       "5",
       false,
       0,
       "pin=5 on=100 off=202",
       true},
      {"a 1 ms on time is no pulse at all",
       {2, 1, 1, 1024, 1},
       "2",
       false,
       111,
       "pin=2 on=0 off=0",
       false},
  };
  for (const KickCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(g_sim.Do(std::string("set pin ") + c.simPin));
    ASSERT_TRUE(g_sim.Do(c.settings.openLevel ? "set sense low" : "set sense high"));
    ASSERT_TRUE(g_sim.Do(c.jammed ? "set jam on" : "set jam off"));
    ASSERT_TRUE(g_sim.Do("set drawer closed"));
    ASSERT_TRUE(g_sim.Do("clear"));
    ControlObject co(DeviceClass::CashDrawer);
    OpenWith(co, c.settings);
    ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
    EXPECT_EQ(c.result, co.CallResultCode("OpenDrawer"));
    if (c.result == 111) {
      EXPECT_EQ(100003, co.GetPropertyNumber(7));
    }
    // A write may end before the printer has its last bytes (USB): wait for the kick itself.
    if (*c.kick) {
      EXPECT_TRUE(g_sim.Do("wait kicks 1 2000"));
    }
    const std::vector<std::string> kicks = Kicks();
    if (*c.kick) {
      ASSERT_EQ(1u, kicks.size());
      EXPECT_EQ(0u, kicks[0].find(c.kick)) << kicks[0];
    } else {
      EXPECT_TRUE(kicks.empty());
    }
    EXPECT_EQ(c.opened ? "open" : "closed", g_sim.Value("get drawer"));
    if (c.opened) {
      EXPECT_EQ(1, co.GetPropertyNumber(1001));
    }
    EXPECT_TRUE(Beeps(beepFile_).empty());
    EXPECT_EQ(0, co.Close());
  }
}

// An entry without DrawerClose asks the sensor as 1024 does: a jammed drawer that never opened
// is no success. Only the USB library's drawer takes a missing DrawerClose as no sensor.
TEST_F(DrawerTest, AnEntryWithoutDrawerCloseDoesNotTakeAJammedDrawerAsOpened) {
  const bool noSensorByDefault = std::string(Rig().library->transport) == "usb";
  ASSERT_TRUE(g_sim.Do("set jam on"));
  ControlObject co(DeviceClass::CashDrawer);
  ASSERT_EQ(ERROR_SUCCESS,
            WriteDeviceKey("CashDrawer", kDevice, Rig().library->drawerProgId,
                           WithoutValue(RigDrawerValues(DrawerSettings{}), "DrawerClose")));
  IDispatch* drawer = CreateRigDrawer();
  ASSERT_NE(nullptr, drawer);
  const OpenReport r = co.OpenCreated(drawer, kDevice);
  drawer->Release();
  ASSERT_EQ(kOposSuccess, r.result) << OpenStepName(r.step) << " " << r.openServiceResult;
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  EXPECT_EQ(noSensorByDefault ? 0 : 111, co.CallResultCode("OpenDrawer"));
  EXPECT_TRUE(g_sim.Do("wait kicks 1 2000")) << "the drawer was pulsed";
  EXPECT_EQ("closed", g_sim.Value("get drawer"));
  EXPECT_EQ(0, co.GetPropertyNumber(1001)) << "DrawerOpened";
  EXPECT_EQ(0, co.Close());
}

// The interactive check shows the CheckHealth dialog; its Start button pulses the drawer, Close
// ends the check.
TEST_F(DrawerTest, InteractiveCheckHealthStartPulsesTheDrawer) {
  ASSERT_TRUE(g_sim.Do("set pin 2"));
  ASSERT_TRUE(g_sim.Do("set sense low"));
  ASSERT_TRUE(g_sim.Do("set jam off"));
  ASSERT_TRUE(g_sim.Do("set drawer closed"));
  ASSERT_TRUE(g_sim.Do("clear"));
  ControlObject co(DeviceClass::CashDrawer);
  OpenWith(co, DrawerSettings{});
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  co.SetPropertyNumber(3, 1);
  ASSERT_EQ(0, co.GetPropertyNumber(6));

  DialogScript script(L"CheckHealth", {[](HWND d) { Click(d, 1000); },    // Start
                                       [](HWND d) { Click(d, 1001); }});  // Close
  EXPECT_EQ(0, co.CallResultCode("CheckHealth", {DispatchArg::Long(3)}));
  script.Stop();
  EXPECT_TRUE(script.AllStepsRan());
  EXPECT_FALSE(script.Forced()) << "the dialog had to be closed from outside";
  const std::vector<std::string> kicks = Kicks();
  ASSERT_EQ(1u, kicks.size());
  EXPECT_EQ(0u, kicks[0].find("pin=2 on=100 off=200")) << kicks[0];
  EXPECT_EQ("open", g_sim.Value("get drawer"));
  EXPECT_EQ(0, co.Close());
}

TEST_F(DrawerTest, OpenDrawerOnAnOpenDrawerBeepsInsteadOfKicking) {
  ASSERT_TRUE(g_sim.Do("set drawer open"));
  ControlObject co(DeviceClass::CashDrawer);
  OpenWith(co, DrawerSettings{});
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  EXPECT_EQ(1, co.GetPropertyNumber(1001));
  EXPECT_EQ(0, co.CallResultCode("OpenDrawer"));
  EXPECT_TRUE(Kicks().empty());
  EXPECT_EQ(RigBehaviour().beepsOnOpenDrawerAlone ? std::vector<std::string>{"1000 50"}
                                                  : std::vector<std::string>{},
            Beeps(beepFile_));
  EXPECT_EQ(0, co.Close());
}

// Alone, beside a printer that answered the claim but leaves OpenDrawer's sensor query
// unanswered (its replies come far too late): the drawer stays as it was known, the pulse goes
// where the library pulses then, and the drawer, never seen open, fails with 111.
TEST_F(DrawerTest, OpenDrawerAloneWhoseSensorQueryGoesUnanswered) {
  ControlObject co(DeviceClass::CashDrawer);
  OpenWith(co, DrawerSettings{});
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  ASSERT_EQ(0, co.GetPropertyNumber(1001));
  SimDo({"set delay 30000", "clear"});
  const bool pulses = RigBehaviour().openDrawerAlonePulsesUnanswered;
  EXPECT_EQ(pulses ? 111 : 106, co.CallResultCode("OpenDrawer"));
  EXPECT_EQ(pulses ? 1u : 0u, Kicks().size());
  EXPECT_EQ(0, co.GetPropertyNumber(1001)) << "DrawerOpened";
  EXPECT_TRUE(Beeps(beepFile_).empty());
  EXPECT_EQ(0, co.Close());
  // The late replies go with the printer's power.
  SimDo({"set delay 0", "set power off", "set power on", "set drawer closed", "clear"});
}

// A status reply nobody asked for waits in the input when OpenDrawer asks for the sensor (left
// from an earlier query, or sent unasked): the drawer goes by the reply to its own query, so a
// closed drawer is kicked, not taken for open.
TEST_F(DrawerTest, OpenDrawerGoesByTheReplyToItsOwnQueryNotAnEarlierOne) {
  ControlObject co(DeviceClass::CashDrawer);
  OpenWith(co, DrawerSettings{});
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  ASSERT_EQ(0, co.GetPropertyNumber(1001));
  // 0x12: pin 3 low, an open drawer with this sense. Sent before OpenDrawer is called.
  ASSERT_TRUE(g_sim.Do("clear"));
  ASSERT_TRUE(g_sim.Do("inject 12"));
  ASSERT_TRUE(g_sim.Do("wait sent 1 5000"));
  EXPECT_EQ(0, co.CallResultCode("OpenDrawer"));
  EXPECT_TRUE(g_sim.Do("wait kicks 1 2000"));
  const std::vector<std::string> kicks = Kicks();
  ASSERT_EQ(1u, kicks.size());
  EXPECT_EQ(0u, kicks[0].find("pin=2 on=100 off=200")) << kicks[0];
  EXPECT_TRUE(Beeps(beepFile_).empty());
  EXPECT_EQ("open", g_sim.Value("get drawer"));
  EXPECT_EQ(0, co.Close());
}

TEST_F(DrawerTest, StatusUpdatesFollowTheSensorOnceTheGatesOpen) {
  ControlObject co(DeviceClass::CashDrawer);
  OpenWith(co, DrawerSettings{});
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  co.SetPropertyNumber(3, 1);
  auto seqIs = [](std::vector<long> want) {
    return [want](const std::vector<SinkEvent>& ev) { return StatusSequence(ev) == want; };
  };
  EXPECT_TRUE(co.sink().WaitUntil(seqIs({0}), kBound)) << "the state at enabling";
  ASSERT_TRUE(g_sim.Do("set drawer open"));
  EXPECT_TRUE(co.sink().WaitUntil(seqIs({0, 1}), kBound));
  EXPECT_EQ(1, co.GetPropertyNumber(1001));
  ASSERT_TRUE(g_sim.Do("set drawer closed"));
  EXPECT_TRUE(co.sink().WaitUntil(seqIs({0, 1, 0}), kBound));
  EXPECT_EQ(0, co.GetPropertyNumber(1001));
  EXPECT_EQ(0, co.Close());
}

// A drawer disabled after its enabling: where the library's sensor poll goes on while the
// drawer is disabled, DrawerOpened follows the drawer and each change is reported (the gates
// that enabling opened stay open); where polling stops, nothing changes until the next enabling.
// Either way the enabling reports the state the drawer is in then.
TEST_F(DrawerTest, SensorChangesWhileDisabledAsTheLibraryPolls) {
  ControlObject co(DeviceClass::CashDrawer);
  OpenWith(co, DrawerSettings{});
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  co.SetPropertyNumber(3, 1);
  auto seqIs = [](std::vector<long> want) {
    return [want](const std::vector<SinkEvent>& ev) { return StatusSequence(ev) == want; };
  };
  ASSERT_TRUE(co.sink().WaitUntil(seqIs({0}), kBound)) << "the state at enabling";
  co.SetPropertyNumber(3, 0);
  ASSERT_EQ(0, co.GetPropertyNumber(3));
  if (RigBehaviour().drawerPolledWhileDisabled) {
    ASSERT_TRUE(g_sim.Do("set drawer open"));
    EXPECT_TRUE(WaitFor([&] { return co.GetPropertyNumber(1001) == 1; }))
        << "DrawerOpened did not follow the drawer while disabled";
    EXPECT_TRUE(co.sink().WaitUntil(seqIs({0, 1}), kBound)) << "opened while disabled";
    ASSERT_TRUE(g_sim.Do("set drawer closed"));
    EXPECT_TRUE(WaitFor([&] { return co.GetPropertyNumber(1001) == 0; }));
    EXPECT_TRUE(co.sink().WaitUntil(seqIs({0, 1, 0}), kBound)) << "closed while disabled";
    ASSERT_TRUE(g_sim.Do("set drawer open"));
    EXPECT_TRUE(co.sink().WaitUntil(seqIs({0, 1, 0, 1}), kBound));
  } else {
    ASSERT_TRUE(g_sim.Do("set drawer open"));
  }
  // The enabling reports the state again, also where the last report said the same.
  const auto statusUpdates = [](const std::vector<SinkEvent>& ev) {
    std::vector<long> values;
    for (const SinkEvent& e : ev)
      if (e.kind == SinkEventKind::StatusUpdate) values.push_back(e.value);
    return values;
  };
  const size_t before = statusUpdates(co.sink().Events()).size();
  co.SetPropertyNumber(3, 1);
  EXPECT_TRUE(co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& ev) {
        const std::vector<long> values = statusUpdates(ev);
        return values.size() > before && values.back() == 1;
      },
      kBound))
      << "the enabling reports the drawer open";
  EXPECT_EQ(1, co.GetPropertyNumber(1001));
  EXPECT_EQ(0, co.Close());
}

// DrawerClose 0: no sensor is wired, so the drawer always counts as closed, whatever the
// switch says, and nothing asks for it.
TEST_F(DrawerTest, ADrawerWithoutSensorAlwaysCountsAsClosed) {
  ASSERT_TRUE(g_sim.Do("set drawer open"));
  ControlObject co(DeviceClass::CashDrawer);
  DrawerSettings s;
  s.drawerClose = 0;
  OpenWith(co, s);
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  EXPECT_EQ(0, co.GetPropertyNumber(1001));
  EXPECT_EQ(0,
            co.CallResultCode("WaitForDrawerClose", {DispatchArg::Long(-1), DispatchArg::Long(1),
                                                     DispatchArg::Long(1), DispatchArg::Long(1)}));
  DebuggerTexts texts;
  const auto gatesOpened = [&] {
    return texts.Times("THREAD : Exit DrawerEventFiredTerminated").size();
  };
  co.SetPropertyNumber(3, 1);
  EXPECT_TRUE(co.sink().WaitUntil(
      [](const std::vector<SinkEvent>& ev) { return StatusSequence(ev) == std::vector<long>{0}; },
      kBound));
  ASSERT_TRUE(co.sink().WaitUntil([&](const std::vector<SinkEvent>&) { return gatesOpened() >= 1; },
                                  kBound))
      << "the drawer's gates did not open";
  ASSERT_TRUE(g_sim.Do("clear"));
  ASSERT_TRUE(g_sim.Do("set drawer closed"));
  ASSERT_TRUE(g_sim.Do("set drawer open"));
  // The bound: enabling again wakes the sensor poll and starts the thread that opens the gates
  // a second later; by that thread's end the poll has made passes that would have read the
  // switch, and anything they queued is on its way.
  co.SetPropertyNumber(3, 0);
  co.SetPropertyNumber(3, 1);
  EXPECT_TRUE(co.sink().WaitUntil([&](const std::vector<SinkEvent>&) { return gatesOpened() >= 2; },
                                  kBound))
      << "the drawer's gates did not open again";
  for (long state : StatusSequence(co.sink().Events()))
    EXPECT_EQ(0, state) << "a drawer without sensor reported it open";
  EXPECT_EQ(0, co.GetPropertyNumber(1001));
  const std::vector<std::string> commands = g_sim.Send("get commands").data;
  for (const std::string& c : commands) EXPECT_NE(0u, c.find("DLE EOT: 10 04 01")) << c;
  EXPECT_TRUE(Beeps(beepFile_).empty());
  EXPECT_EQ(0, co.Close());
}

TEST_F(DrawerTest, WaitForDrawerCloseBeepsAfterItsTimeoutUntilTheDrawerCloses) {
  ASSERT_TRUE(g_sim.Do("set drawer open"));
  ControlObject co(DeviceClass::CashDrawer);
  OpenWith(co, DrawerSettings{});
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  co.SetPropertyNumber(3, 1);
  {
    WaitCall wait(co, 200);
    EXPECT_TRUE(WaitFor([&] { return Beeps(beepFile_).size() >= 2; })) << "repeated beeps";
    EXPECT_FALSE(wait.Finished(0));
    ASSERT_TRUE(g_sim.Do("set drawer closed"));
    ASSERT_TRUE(wait.Finished(kBound));
    EXPECT_EQ(0, wait.result());
  }
  for (const std::string& b : Beeps(beepFile_)) EXPECT_EQ("2000 30", b);
  // Closed now: returns at once, and never beeps.
  DeleteFileA(beepFile_.c_str());
  EXPECT_EQ(0,
            co.CallResultCode("WaitForDrawerClose", {DispatchArg::Long(0), DispatchArg::Long(1),
                                                     DispatchArg::Long(1), DispatchArg::Long(1)}));
  EXPECT_TRUE(Beeps(beepFile_).empty());
  EXPECT_EQ(0, co.Close());
}

TEST_F(DrawerTest, WaitForDrawerCloseEndsOnADisabledDrawerAndWhenReleasedElsewhere) {
  ASSERT_TRUE(g_sim.Do("set drawer open"));
  ControlObject co(DeviceClass::CashDrawer);
  OpenWith(co, DrawerSettings{});
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  {
    // Disabled: no sensor poll runs, the wait reads the sensor itself.
    WaitCall wait(co, -1);
    EXPECT_FALSE(wait.Finished(300));
    ASSERT_TRUE(g_sim.Do("set drawer closed"));
    ASSERT_TRUE(wait.Finished(kBound));
    EXPECT_EQ(0, wait.result());
  }
  ASSERT_TRUE(g_sim.Do("set drawer open"));
  co.SetPropertyNumber(3, 1);
  {
    WaitCall wait(co, 100);
    EXPECT_TRUE(WaitFor([&] { return !Beeps(beepFile_).empty(); }));
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
    ASSERT_TRUE(wait.Finished(kBound)) << "the release must end the wait";
    EXPECT_EQ(103, wait.result());
  }
  EXPECT_EQ(0, co.GetPropertyNumber(1));
  const size_t beeps = Beeps(beepFile_).size();
  // The bound: a later wait's own beeps, in a tone of their own and slower than the first
  // wait's, on the object claimed again. A beeper left over from the release would have beeped
  // in between.
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  co.SetPropertyNumber(3, 1);
  {
    WaitCall marker(co, 0, 1000, 10, 100);
    const auto markerBeeps = [&] {
      const std::vector<std::string> all = Beeps(beepFile_);
      return std::count(all.begin(), all.end(), std::string("1000 10"));
    };
    EXPECT_TRUE(WaitFor([&] { return markerBeeps() >= 3; })) << "the later wait did not beep";
    EXPECT_TRUE(g_sim.Do("set drawer closed"));
    if (!marker.Finished(kBound)) co.CallResultCode("ReleaseDevice");  // ends the wait
  }
  const std::vector<std::string> after = Beeps(beepFile_);
  EXPECT_EQ(0, std::count(after.begin() + static_cast<long>(std::min(beeps, after.size())),
                          after.end(), std::string("2000 30")))
      << "beeping went on after the release";
  EXPECT_EQ(0, co.Close());
}

TEST_F(DrawerTest, ASecondDrawerOnThePortIsRefusedAndTwoDrawersReleaseIndependently) {
  ControlObject first(DeviceClass::CashDrawer), second(DeviceClass::CashDrawer);
  OpenWith(first, DrawerSettings{});
  OpenWith(second, DrawerSettings{});
  ASSERT_EQ(0, first.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  EXPECT_EQ(112, second.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  EXPECT_EQ(0, second.GetPropertyNumber(1));
  // The refused one's close leaves the first one working.
  EXPECT_EQ(0, second.Close());
  first.SetPropertyNumber(3, 1);
  EXPECT_TRUE(first.sink().WaitUntil(
      [](const std::vector<SinkEvent>& ev) { return !StatusSequence(ev).empty(); }, kBound));
  ASSERT_TRUE(g_sim.Do("set drawer open"));
  EXPECT_TRUE(first.sink().WaitUntil(
      [](const std::vector<SinkEvent>& ev) {
        return StatusSequence(ev) == std::vector<long>{0, 1};
      },
      kBound));
  EXPECT_EQ(0, first.Close());
}

// The debug log of one open, claim, pulse, release and close, with the clock times masked,
// against the recorded file; a library without a debug log writes nothing to it.
TEST_F(DrawerTest, DebugLogOfOneSessionMatchesTheRecordedLog) {
  const bool madeFolder = CreateDirectoryA("C:\\OposDebug", nullptr) != 0;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "C:\\OposDebug\\CashDrawer-%d-%02d-%02d.txt", now.wYear,
                now.wMonth, now.wDay);
  std::string before;
  {
    std::ifstream in(path, std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  {
    ControlObject co(DeviceClass::CashDrawer);
    OpenWith(co, DrawerSettings{});
    ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
    ASSERT_EQ(0, co.CallResultCode("OpenDrawer"));
    ASSERT_EQ(0, co.CallResultCode("ReleaseDevice"));
    ASSERT_EQ(0, co.Close());
  }
  std::string after;
  {
    std::ifstream in(path, std::ios::binary);
    after.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (madeFolder) {
    DeleteFileA(path);
    RemoveDirectoryA("C:\\OposDebug");
  }
  ASSERT_GE(after.size(), before.size());
  std::string session = after.substr(before.size());
  if (RigBehaviour().noDebugLog) {
    // Runs of other libraries may write to the day's file meanwhile, under their own names.
    EXPECT_EQ(std::string::npos, session.find(kDeviceName)) << "this library writes no debug log";
    return;
  }
  // "[16-5-42]" -> "[h-m-s]"
  std::string masked;
  for (size_t i = 0; i < session.size();) {
    if (session[i] == '[' && (i == 0 || session[i - 1] == '\n')) {
      const size_t close = session.find(']', i);
      if (close != std::string::npos) {
        masked += "[h-m-s]";
        i = close + 1;
        continue;
      }
    }
    masked += session[i++];
  }
  // The run's own device name as the recorded log has it.
  for (size_t at = 0; (at = masked.find(kDeviceName, at)) != std::string::npos; at += 14)
    masked.replace(at, kDeviceName.size(), "DrawerEndToEnd");
  std::ifstream golden(DRAWER_LOG_GOLDEN, std::ios::binary);
  ASSERT_TRUE(golden.good()) << DRAWER_LOG_GOLDEN;
  const std::string want((std::istreambuf_iterator<char>(golden)),
                         std::istreambuf_iterator<char>());
  if (masked != want) {
    std::ofstream(std::string(DRAWER_LOG_ACTUAL_FOLDER) + RunName("drawer_session_log.actual."),
                  std::ios::binary)
        << masked;
  }
  EXPECT_EQ(want, masked);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
