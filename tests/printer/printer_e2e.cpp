// The POSPrinter service object of the rig's library, driven through the test control object as
// an application drives it, against the simulated printer (tests/support/run_sim_e2e.sh starts the
// printer and says where it is).
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/control_object.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"
#include "tests/support/sim_e2e.h"

using namespace testco;

namespace {

constexpr DWORD kEventWaitMs = 5000;

escpos::sim::SimControl& g_sim = Sim();

std::vector<RegistryValue> GoodValues() { return RigValues("ThermalReceipt"); }

// The values with `name` left out, or replaced when `replacement` is given.
std::vector<RegistryValue> ValuesWith(const std::string& name, const RegistryValue* replacement) {
  std::vector<RegistryValue> out = WithoutValue(GoodValues(), name);
  if (replacement) out.push_back(*replacement);
  return out;
}

bool HasValue(const std::vector<RegistryValue>& values, const std::string& name) {
  for (const RegistryValue& v : values)
    if (v.name == name) return true;
  return false;
}

// This build's library, registered again: a prefix shared with other builds may have had the
// class pointed at another copy in between.
bool RegisterOurs() { return RegisterRigLibrary(); }

std::string OurProgId() { return Rig().library->printerProgId; }

// What the DeviceName property gives once the entry named the printer `configured`.
std::string DeviceNameAfterOpen(const std::string& configured) {
  return Rig().library->reportsConfiguredDeviceName ? configured : OurProgId();
}

int ThreadsOfThisProcess() {
  const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 e = {};
  e.dwSize = sizeof(e);
  int n = 0;
  for (BOOL ok = Thread32First(snap, &e); ok; ok = Thread32Next(snap, &e))
    if (e.th32OwnerProcessID == GetCurrentProcessId()) ++n;
  CloseHandle(snap);
  return n;
}

class PrinterE2E : public SimPrinterE2E {
 protected:
  PrinterE2E() : SimPrinterE2E("PrinterE2E") {}

  void SetUp() override {
    SimPrinterE2E::SetUp();
    if (HasFatalFailure()) return;
    SimDo({"set cover closed", "set paper ok", "set power on", "clear"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(ERROR_SUCCESS, WriteEntry(GoodValues()));
  }

  bool WaitForStatus(ControlObject& co, const std::vector<long>& tail, DWORD ms = kEventWaitMs) {
    return WaitForStatusTail(co, tail, ms);
  }

  // Open, claim, enable, and wait for the first report of a ready printer.
  void OpenClaimEnable(ControlObject& co) {
    OpenClaimEnableObject(co);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForStatus(co, {2001, 12, 26})) << "the ready printer's first report";
  }
};

TEST_F(PrinterE2E, OpensThroughTheAliasAndByItsOwnName) {
  for (const std::string& name : {alias_, physical_}) {
    SCOPED_TRACE(name);
    ControlObject co(DeviceClass::POSPrinter);
    OpenReport r = co.Open(name);
    ASSERT_EQ(kOposSuccess, r.result) << OpenStepName(r.step);
    EXPECT_EQ(0, r.openServiceResult);
    EXPECT_EQ(2, co.GetPropertyNumber(9));      // State idle
    EXPECT_EQ(0, co.GetPropertyNumber(1));      // not claimed
    EXPECT_EQ(2000, co.GetPropertyNumber(14));  // PowerState not yet known
    EXPECT_EQ(RigBehaviour().powerNotifyAfterOpen, co.GetPropertyNumber(13));  // PowerNotify
    EXPECT_EQ(DeviceNameAfterOpen("ThermalReceipt"), co.GetPropertyString(1000003));
    EXPECT_EQ(kOposSuccess, co.Close());
  }
}

struct RegistryCase {
  const char* what;
  const char* name;
  bool remove;
  RegistryValue replacement;
};

TEST_F(PrinterE2E, MissingOrMalformedRequiredValuesFailWith104) {
  const RegistryCase cases[] = {
      {"no Baudrate", "Baudrate", true, {}},
      {"no BitLength", "BitLength", true, {}},
      {"no HandShake", "HandShake", true, {}},
      {"no Parity", "Parity", true, {}},
      {"no Stop", "Stop", true, {}},
      {"no XonXoff", "XonXoff", true, {}},
      {"no Port", "Port", true, {}},
      {"no DeviceName", "DeviceName", true, {}},
      {"no IP", "IP", true, {}},
      {"IP as a number", "IP", false, RegistryValue::Number("IP", 0x0100007F)},
      {"Baudrate stored as -1", "Baudrate", false, RegistryValue::Number("Baudrate", 0xFFFFFFFFu)},
      {"Baudrate as text", "Baudrate", false, RegistryValue::Text("Baudrate", "7")},
      {"Port as a number", "Port", false, RegistryValue::Number("Port", 1)},
      {"DeviceName as a number", "DeviceName", false, RegistryValue::Number("DeviceName", 5)},
  };
  // A rig's entry is checked for the values it has and its library requires.
  for (const RegistryCase& c : cases) {
    if (!HasValue(GoodValues(), c.name) || !RequiresPrinterValue(RigBehaviour(), c.name)) continue;
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(RegisterOurs());
    ASSERT_EQ(ERROR_SUCCESS, RemoveDeviceKey("POSPrinter", physical_));
    ASSERT_EQ(ERROR_SUCCESS, WriteEntry(ValuesWith(c.name, c.remove ? nullptr : &c.replacement)));
    ControlObject co(DeviceClass::POSPrinter);
    OpenReport r = co.Open(alias_);
    EXPECT_EQ(104, r.openServiceResult);
    EXPECT_NE(kOposSuccess, r.result);
  }
}

struct SetupCase {
  const char* deviceName;
  long resolution;
  long customWidth;
  long recLineChars, recLineWidth, capPapercut, capBarCode;
  const char* pageModeArea;
};

TEST_F(PrinterE2E, DeviceNameAndResolutionShapeTheReceipt) {
  const SetupCase cases[] = {
      {"ThermalReceipt", 0, 512, 42, 512, 1, 1, "512,832"},
      {"ThermalReceipt", 1, 512, 48, 576, 1, 1, "576,832"},
      {"RecPrinter.POSPrinter.Wide", 2, 700, 48, 700, 1, 1, "576,832"},
      {"ThermalReceipt", 2, 400, 42, 400, 1, 1, "512,832"},
      {"ThermalReceipt", 7, 512, 42, 512, 1, 1, "512,832"},  // out of range: 0
      {"DotPrint30", 1, 512, 33, 396, 1, 0, "512,832"},
      {"DotPrint4", 0, 512, 33, 396, 0, 0, "512,832"},
      {"thermal", 0, 512, 33, 396, 1, 0, "512,832"},  // the test is case-sensitive
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(std::string(c.deviceName) + " resolution " + std::to_string(c.resolution));
    ASSERT_TRUE(RegisterOurs());
    std::vector<RegistryValue> values = ValuesWith("DeviceName", nullptr);
    values.push_back(RegistryValue::Text("DeviceName", c.deviceName));
    values.push_back(RegistryValue::Number("Resolution", static_cast<DWORD>(c.resolution)));
    values.push_back(RegistryValue::Number("CustomWidth", static_cast<DWORD>(c.customWidth)));
    ASSERT_EQ(ERROR_SUCCESS, WriteEntry(values));
    ControlObject co(DeviceClass::POSPrinter);
    ASSERT_EQ(kOposSuccess, co.Open(alias_).result);
    EXPECT_EQ(c.recLineChars, co.GetPropertyNumber(8016));
    EXPECT_EQ(c.recLineWidth, co.GetPropertyNumber(8020));
    EXPECT_EQ(c.capPapercut, co.GetPropertyNumber(8526));
    EXPECT_EQ(c.capBarCode, co.GetPropertyNumber(8516));
    EXPECT_EQ(c.pageModeArea, co.GetPropertyString(1008011));
    EXPECT_EQ(DeviceNameAfterOpen(c.deviceName), co.GetPropertyString(1000003));
    // The library's own defaults: RecLineCharsList and ErrorStation before any error.
    EXPECT_EQ(RigBehaviour().recLineCharsList, co.GetPropertyString(1008003));
    EXPECT_EQ(RigBehaviour().initialErrorStation, co.GetPropertyNumber(8004));
  }
}

TEST_F(PrinterE2E, ClaimEnableDisableReleaseCloseWithTheirStatesAndResults) {
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_EQ(kOposSuccess, co.Open(alias_).result);
  EXPECT_EQ(106, co.CallResultCode("ReleaseDevice"));  // not claimed: 106, not 103
  co.SetPropertyNumber(3, 1);
  EXPECT_EQ(103, co.GetPropertyNumber(6));
  EXPECT_EQ(106, co.CallResultCode("ClaimDevice", {DispatchArg::Long(-1)}));
  EXPECT_EQ(0, co.GetPropertyNumber(1));

  EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  EXPECT_EQ(1, co.GetPropertyNumber(1));
  EXPECT_EQ(0, co.GetPropertyNumber(3));
  EXPECT_EQ(2, co.GetPropertyNumber(9));
  EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));  // again: 0

  co.SetPropertyNumber(3, 1);
  EXPECT_EQ(0, co.GetPropertyNumber(6));
  EXPECT_EQ(1, co.GetPropertyNumber(3));
  ASSERT_TRUE(WaitForStatus(co, {2001, 12, 26}));
  EXPECT_EQ(2001, co.GetPropertyNumber(14));
  co.SetPropertyNumber(3, 0);
  EXPECT_EQ(0, co.GetPropertyNumber(3));

  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(0, co.GetPropertyNumber(1));
  EXPECT_EQ(2, co.GetPropertyNumber(9));
  // Claimable again after the release, and CloseService releases what is still claimed.
  EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  EXPECT_EQ(0, co.CallResultCode("CloseService"));
  EXPECT_EQ(1, co.GetPropertyNumber(9));
  EXPECT_EQ(0, co.GetPropertyNumber(1));
}

// Each enabling reports the printer's state afresh, also when nothing changed while it was
// disabled; a change made meanwhile shows in that report, and later changes still arrive.
TEST_F(PrinterE2E, EnablingAgainReportsTheStateAfresh) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  auto statusCount = [](const std::vector<SinkEvent>& events) {
    size_t n = 0;
    for (const SinkEvent& e : events) n += e.kind == SinkEventKind::StatusUpdate ? 1 : 0;
    return n;
  };
  const size_t before = statusCount(co.sink().Events());
  co.SetPropertyNumber(3, 0);
  co.SetPropertyNumber(3, 1);
  ASSERT_EQ(0, co.GetPropertyNumber(6));
  EXPECT_TRUE(co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& events) { return statusCount(events) >= before + 3; },
      kEventWaitMs))
      << "the second enabling's report";
  EXPECT_TRUE(WaitForStatus(co, {2001, 12, 26}));

  co.SetPropertyNumber(3, 0);
  ASSERT_TRUE(SimDoThroughRig("set cover open"));
  co.SetPropertyNumber(3, 1);
  EXPECT_TRUE(WaitForStatus(co, {11}));
  EXPECT_EQ(1, co.GetPropertyNumber(8003));
  ASSERT_TRUE(SimDoThroughRig("set cover closed"));
  EXPECT_TRUE(WaitForStatus(co, {12}));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// Writes by index, unclaimed and claimed: what ResultCode says and what reads back. ResultCode
// holds a marker first, so that a write that leaves it unchanged shows.
TEST_F(PrinterE2E, PropertyWritesByIndex) {
  struct Case {
    const char* what;
    bool claimed;
    long index, value;
    long result;    // -1: ResultCode left as it was
    long readBack;  // GetPropertyNumber(index) afterwards
  } cases[] = {
      {"BinaryConversion unclaimed", false, 11, 2, 0, 2},
      {"BinaryConversion out of range", false, 11, 3, 106, 0},
      {"RecLineChars unclaimed", false, 8016, 48, 103, 42},
      {"RecLineChars mapped", true, 8016, 48, 0, 56},
      {"RecLineChars kept", true, 8016, 40, 0, 40},
      {"MapCharacterSet not stored", true, 8045, 1, 0, 0},
      {"unknown index", true, 12345, 1, -1, 0},
      {"read-only Claimed", true, 1, 0, -1, 1},
      {"read-only CoverOpen", true, 8003, 1, -1, 0},
      {"unhandled 8037", true, 8037, 5, -1, 0},
      {"AsyncMode unclaimed", false, 8001, 1, 103, 0},
      {"AsyncMode", true, 8001, 1, 0, 1},
      {"SlpLineChars", true, 8026, 80, 0, 80},
      {"PowerNotify off", true, 13, 0, 0, 0},
      {"RecCurrentCartridge 0", true, 8041, 0, 0, 0},
      {"FreezeEvents unclaimed", false, 4, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(RegisterOurs());
    ControlObject co(DeviceClass::POSPrinter);
    ASSERT_EQ(kOposSuccess, co.Open(alias_).result);
    if (c.claimed) {
      ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
      co.SetPropertyNumber(8041, 1);  // 2000 while claimed and disabled
    } else {
      co.CallResultCode("ClaimDevice", {DispatchArg::Long(-1)});  // 106
    }
    const long primed = co.GetPropertyNumber(6);
    ASSERT_EQ(c.claimed ? 2000 : 106, primed);
    co.SetPropertyNumber(c.index, c.value);
    EXPECT_EQ(c.result == -1 ? primed : c.result, co.GetPropertyNumber(6));
    EXPECT_EQ(c.readBack, co.GetPropertyNumber(c.index));
    if (c.index == 13) {
      EXPECT_EQ(2000, co.GetPropertyNumber(14));
    }
  }
}

// Mended faults: a second OpenService under a claim is refused and leaves the claim alone; a
// claim without a successful open is refused.
TEST_F(PrinterE2E, OpenServiceWhileClaimedAndClaimWhileClosedAreRefused) {
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_EQ(kOposSuccess, co.Open(alias_).result);
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  CallResult again =
      co.Call("OpenService", {DispatchArg::String("POSPrinter"), DispatchArg::String(alias_),
                              DispatchArg::Dispatch(&co.sink())});
  EXPECT_EQ(106, again.number);
  EXPECT_EQ(1, co.GetPropertyNumber(1));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(0, co.CallResultCode("CloseService"));
  EXPECT_EQ(101, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  EXPECT_EQ(0, co.GetPropertyNumber(1));
}

TEST_F(PrinterE2E, ASecondPrinterClaimantTimesOut) {
  ControlObject first(DeviceClass::POSPrinter), second(DeviceClass::POSPrinter);
  ASSERT_EQ(kOposSuccess, first.Open(alias_).result);
  ASSERT_EQ(kOposSuccess, second.Open(alias_).result);
  ASSERT_EQ(0, first.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  EXPECT_EQ(112, second.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  EXPECT_EQ(0, second.GetPropertyNumber(1));
  EXPECT_EQ(0, first.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(0, second.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
}

TEST_F(PrinterE2E, ASilentPrinterFailsTheClaimWithItsReason) {
  struct Case {
    const char* setup;
    const char* restore;
    long extended;
  } cases[] = {
      {"set cover open", "set cover closed", 201},
      {"set identity wrong", "set identity ok", 10007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    ASSERT_TRUE(RegisterOurs());
    ASSERT_TRUE(g_sim.Do(c.setup));
    ControlObject co(DeviceClass::POSPrinter);
    ASSERT_EQ(kOposSuccess, co.Open(alias_).result);
    EXPECT_EQ(106, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
    EXPECT_EQ(c.extended, co.GetPropertyNumber(7));
    EXPECT_EQ(0, co.GetPropertyNumber(1));
    ASSERT_TRUE(SimDoThroughRig(c.restore));
  }
}

TEST_F(PrinterE2E, StatusChangesArriveInOrderOnTheApplicationsThread) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  struct Step {
    const char* command;
    std::vector<long> expected;
    long coverOpen, recEmpty, errorLevel, powerState;
    const char* errorString;
  } steps[] = {
      {"set cover open", {11}, 1, 0, 2, 2001, "Printer cover is open."},
      {"set cover closed", {12}, 0, 0, 1, 2001, ""},
      {"set paper end", {24}, 0, 1, 2, 2001, "Receipt station is out of paper."},
      {"set paper ok", {26}, 0, 0, 1, 2001, ""},
      {"set power off", {2004}, 0, 0, 2, 2004, "Receipt station is power off."},
      {"set power on", {2001}, 0, 0, 1, 2001, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    // A library that opens with PowerNotify 0 reports no power changes (its own suite checks
    // them with PowerNotify 1).
    if (s.powerState == 2004 && RigBehaviour().powerNotifyAfterOpen == 0) break;
    ASSERT_TRUE(SimDoThroughRig(s.command));
    ASSERT_TRUE(WaitForStatus(co, s.expected));
    EXPECT_EQ(s.coverOpen, co.GetPropertyNumber(8003));
    EXPECT_EQ(s.recEmpty, co.GetPropertyNumber(8014));
    EXPECT_EQ(s.errorLevel, co.GetPropertyNumber(8035));
    EXPECT_EQ(s.powerState, co.GetPropertyNumber(14));
    EXPECT_EQ(s.errorString, co.GetPropertyString(1008005));
  }
  for (const SinkEvent& e : co.sink().Events())
    EXPECT_EQ(GetCurrentThreadId(), e.threadId) << "event " << e.value;
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

TEST_F(PrinterE2E, CoverClosingOverEmptyPaperReportsTheCoverFirst) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  ASSERT_TRUE(g_sim.Do("set cover open"));
  ASSERT_TRUE(WaitForStatus(co, {11}));
  ASSERT_TRUE(g_sim.Do("set paper end"));
  ASSERT_TRUE(g_sim.Do("set cover closed"));
  EXPECT_TRUE(WaitForStatus(co, RigBehaviour().paperEndReportsCoverClosedFirst
                                    ? std::vector<long>{11, 12, 24}
                                    : std::vector<long>{11, 24}));
  EXPECT_EQ(0, co.GetPropertyNumber(8003));
  EXPECT_EQ(1, co.GetPropertyNumber(8014));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// Either gate holds events back; once it opens they come in the order they happened.
TEST_F(PrinterE2E, FrozenEventsWaitAndThenArriveInOrder) {
  enum Gate { Property, ControlObjectCall };
  for (Gate gate : {Property, ControlObjectCall}) {
    SCOPED_TRACE(gate == Property ? "FreezeEvents" : "COFreezeEvents");
    ASSERT_TRUE(RegisterOurs());
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co);
    const size_t before = co.sink().Events().size();
    if (gate == Property) co.SetPropertyNumber(4, 1);
    else EXPECT_EQ(0, co.COFreezeEvents(true));
    ASSERT_TRUE(g_sim.Do("set cover open"));
    ASSERT_TRUE(co.sink().WaitUntil(
        [&](const std::vector<SinkEvent>&) { return co.GetPropertyNumber(8003) == 1; },
        kEventWaitMs));
    ASSERT_TRUE(g_sim.Do("set cover closed"));
    ASSERT_TRUE(co.sink().WaitUntil(
        [&](const std::vector<SinkEvent>&) {
          return co.GetPropertyNumber(8003) == 0 && co.GetPropertyNumber(8035) == 1;
        },
        kEventWaitMs));
    // Both changes are queued; pumping for a while delivers nothing.
    EXPECT_FALSE(co.sink().WaitUntil(
        [&](const std::vector<SinkEvent>& e) { return e.size() > before; }, 1500));
    if (gate == Property) {
      co.SetPropertyNumber(4, 0);
      EXPECT_EQ(0, co.GetPropertyNumber(4));
    } else {
      EXPECT_EQ(0, co.COFreezeEvents(false));
    }
    EXPECT_TRUE(WaitForStatus(co, {2001, 12, 26, 11, 12}));
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  }
}

TEST_F(PrinterE2E, ReleaseEndsEveryThreadAlsoWithEventsQueued) {
  const int before = ThreadsOfThisProcess();
  {
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co);
    co.SetPropertyNumber(4, 1);
    ASSERT_TRUE(g_sim.Do("set cover open"));
    ASSERT_TRUE(co.sink().WaitUntil(
        [&](const std::vector<SinkEvent>&) { return co.GetPropertyNumber(8003) == 1; },
        kEventWaitMs));
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
    EXPECT_EQ(before, ThreadsOfThisProcess());
    // And the claim after it starts afresh.
    ASSERT_TRUE(g_sim.Do("set cover closed"));
    EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)}));
  }  // the control object closes a claimed device
  EXPECT_EQ(before, ThreadsOfThisProcess());
}

// A control object whose handler of one callback (by default the first StatusUpdate) releases
// the device, closes it, or closes it and lets go of the service object, as an application may
// do from inside an event: the release must not wait on the delivery it is called from, and the
// object must outlive the delivery that is still running when the application lets go of it.
class ReleasingSink : public IDispatch {
 public:
  IDispatch* service = nullptr;
  bool closeAndLetGo = false;
  long releaseResult = -1;
  int statusUpdates = 0;
  HRESULT unloadableInside = E_FAIL;  // DllCanUnloadNow right after letting go, in the callback
  DISPID releaseOn = 4;               // 2: SOError, 4: SOStatusUpdate
  const char* releaseWith = "ReleaseDevice";

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID,
                                          DISPID* ids) override {
    static const wchar_t* const kNames[] = {L"SODirectIO", L"SOError", L"SOOutputComplete",
                                            L"SOStatusUpdate"};
    for (int i = 0; i < 4; ++i)
      if (_wcsicmp(names[0], kNames[i]) == 0) return *ids = i + 1, S_OK;
    *ids = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    if (id == 4) ++statusUpdates;
    if (id == releaseOn && releaseResult == -1 && (id != 4 || statusUpdates == 1)) {
      DISPID method = DISPID_UNKNOWN;
      if (LookUpName(service, closeAndLetGo ? "CloseService" : releaseWith, &method) == S_OK)
        releaseResult = InvokeMethod(service, method, {}).number;
      if (closeAndLetGo) {
        service->Release();
        service = nullptr;
        unloadableInside = LibraryUnloadable();
      }
    }
    return S_OK;
  }

  static HRESULT LibraryUnloadable() {
    using CanUnload = HRESULT(WINAPI*)();
    const HMODULE library = GetModuleHandleA(Rig().library->file);
    const auto can = library ? reinterpret_cast<CanUnload>(reinterpret_cast<void*>(
                                   GetProcAddress(library, "DllCanUnloadNow")))
                             : nullptr;
    return can ? can() : E_FAIL;
  }
};

// Pumps the calling thread's messages one at a time, as an application's message loop does,
// until `done`.
bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start >= ms) return false;
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    else MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  return true;
}

// A printer service object created through its registered class and opened with `sink` as
// its control object, driven directly, so that the sink can act from inside the callbacks.
struct DirectPrinter {
  explicit DirectPrinter(const std::string& deviceName) : deviceName(deviceName) {}
  std::string deviceName;
  IDispatch* service = nullptr;

  long Call(const char* name, const std::vector<DispatchArg>& args = {}) {
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(S_OK, LookUpName(service, name, &id)) << name;
    return InvokeMethod(service, id, args).number;
  }
  long Property(long index) { return Call("GetPropertyNumber", {DispatchArg::Long(index)}); }

  // Creates the object, opens it for `sink`, claims and enables it.
  void OpenClaimEnable(ReleasingSink& sink) {
    CLSID clsid;
    const std::string progId = OurProgId();
    ASSERT_EQ(S_OK, CLSIDFromProgID(std::wstring(progId.begin(), progId.end()).c_str(), &clsid));
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&service)));
    sink.service = service;
    EXPECT_EQ(
        0, Call("OpenService", {DispatchArg::String("POSPrinter"), DispatchArg::String(deviceName),
                                DispatchArg::Dispatch(&sink)}));
    EXPECT_EQ(0, Call("ClaimDevice", {DispatchArg::Long(1000)}));
    Call("SetPropertyNumber", {DispatchArg::Long(3), DispatchArg::Long(1)});
  }
};

TEST_F(PrinterE2E, ReleaseOrCloseFromInsideAnEventCallbackReturns) {
  for (const bool closeAndLetGo : {false, true}) {
    SCOPED_TRACE(closeAndLetGo ? "close and let go" : "release");
    ReleasingSink sink;
    sink.closeAndLetGo = closeAndLetGo;
    DirectPrinter printer(alias_);
    ASSERT_NO_FATAL_FAILURE(printer.OpenClaimEnable(sink));
    PumpUntil([&] { return sink.releaseResult != -1; }, kEventWaitMs);
    EXPECT_EQ(0, sink.releaseResult);
    if (closeAndLetGo) {
      EXPECT_EQ(S_FALSE, sink.unloadableInside)
          << "the object went while its own event delivery was still running";
      EXPECT_EQ(S_OK, ReleasingSink::LibraryUnloadable()) << "the object outlived the delivery";
    } else {
      EXPECT_EQ(0, printer.Property(1));
      EXPECT_EQ(0, printer.Call("CloseService"));
      printer.service->Release();
    }
  }
}

// An application that closes the service from inside its Error handler: the service stays
// closed after the handler returns, and a claim is refused as on any closed service.
TEST_F(PrinterE2E, CloseFromInsideAnErrorCallbackLeavesTheServiceClosed) {
  ReleasingSink sink;
  sink.releaseOn = 2;
  sink.releaseWith = "CloseService";
  DirectPrinter printer(alias_);
  ASSERT_NO_FATAL_FAILURE(printer.OpenClaimEnable(sink));
  // The event gates open a second after enabling: the first StatusUpdate shows it.
  EXPECT_TRUE(PumpUntil([&] { return sink.statusUpdates > 0; }, kEventWaitMs));
  printer.Call("SetPropertyNumber", {DispatchArg::Long(8001), DispatchArg::Long(1)});  // AsyncMode
  ASSERT_TRUE(g_sim.Do("set cover open"));
  EXPECT_TRUE(PumpUntil([&] { return printer.Property(8003) == 1; }, kEventWaitMs));
  EXPECT_EQ(0,
            printer.Call("PrintNormal", {DispatchArg::Long(2), DispatchArg::String("queued\n")}));
  // The release inside the close gives the queued job its ten seconds first.
  EXPECT_TRUE(PumpUntil([&] { return sink.releaseResult != -1; }, 30000));
  EXPECT_EQ(0, sink.releaseResult);
  EXPECT_EQ(1, printer.Property(9));  // State closed
  EXPECT_EQ(101, printer.Call("ClaimDevice", {DispatchArg::Long(1000)}));
  EXPECT_EQ(0, printer.Property(1));
  ASSERT_TRUE(g_sim.Do("set cover closed"));
  printer.service->Release();
}

// An application whose OutputComplete or StatusUpdate handler releases, claims and enables
// again, and pumps until the new claim's first event has been delivered inside it, then
// returns: the older delivery ends after the newer one. Every kind of event keeps coming.
TEST_F(PrinterE2E, EventsKeepComingAfterAClaimAgainInsideAHandler) {
  enum : long { kOutputId = 5, kAsyncMode = 8001, kCoverOpen = 8003 };
  const auto printLine = [](ControlObject& co, const char* line) {
    const long id = co.GetPropertyNumber(kOutputId) + 1;
    EXPECT_EQ(0,
              co.CallResultCode("PrintNormal", {DispatchArg::Long(2), DispatchArg::String(line)}));
    return id;
  };
  // An event of `kind` with `value` (any value: kAny) among `events` from `from` on.
  constexpr long kAny = -1;
  const auto has = [](const std::vector<SinkEvent>& events, size_t from, SinkEventKind kind,
                      long value) {
    for (size_t i = from; i < events.size(); ++i)
      if (events[i].kind == kind && (value == kAny || events[i].value == value)) return true;
    return false;
  };
  for (const SinkEventKind kind : {SinkEventKind::OutputComplete, SinkEventKind::StatusUpdate}) {
    SCOPED_TRACE(SinkEventName(kind));
    ASSERT_TRUE(SimDoThroughRig("set cover closed"));  // as a case that failed may leave it
    ASSERT_TRUE(RegisterOurs());
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co);
    co.SetPropertyNumber(kAsyncMode, 1);
    bool handled = false, nestedSeen = false;
    long released = -1, claimed = -1;
    const auto handler = [&](const SinkEvent& e) {
      if (e.kind != kind || released != -1) return;
      const size_t before = co.sink().Events().size();
      released = co.CallResultCode("ReleaseDevice");
      claimed = co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)});
      co.SetPropertyNumber(3, 1);
      // The new claim reports the printer's state once its event gates open; the handler
      // returns as soon as the first of it came.
      nestedSeen = PumpUntil(
          [&] { return has(co.sink().Events(), before, SinkEventKind::StatusUpdate, kAny); },
          kEventWaitMs);
      handled = true;
    };
    co.sink().SetHandler(handler);
    if (kind == SinkEventKind::OutputComplete) {
      printLine(co, "first\n");
    } else {  // the printer refuses a claim while its cover is open: the closing is the event
      co.sink().SetHandler(nullptr);
      ASSERT_TRUE(SimDoThroughRig("set cover open"));
      ASSERT_TRUE(WaitForStatus(co, {11}));
      co.sink().SetHandler(handler);
      ASSERT_TRUE(SimDoThroughRig("set cover closed"));
    }
    ASSERT_TRUE(co.sink().WaitUntil([&](const std::vector<SinkEvent>&) { return handled; },
                                    3 * kEventWaitMs));
    co.sink().SetHandler(nullptr);
    EXPECT_EQ(0, released);
    EXPECT_EQ(0, claimed);
    ASSERT_TRUE(nestedSeen) << "the new claim's first event was not delivered inside the handler";
    co.SetPropertyNumber(kAsyncMode, 1);
    const long after = printLine(co, "after\n");
    EXPECT_TRUE(co.sink().WaitUntil(
        [&](const std::vector<SinkEvent>& e) {
          return has(e, 0, SinkEventKind::OutputComplete, after);
        },
        kEventWaitMs))
        << "no OutputComplete after the handler";
    // A line held by an open cover: the Error, answered retry once the cover is closed.
    co.sink().SetErrorResponse(11);
    co.sink().SetBeforeErrorAnswer([&]() {
      if (!SimDoThroughRig("set cover closed")) return;
      for (const DWORD start = GetTickCount();
           co.GetPropertyNumber(kCoverOpen) != 0 && GetTickCount() - start < kEventWaitMs;)
        Sleep(10);
    });
    const size_t from = co.sink().Events().size();
    ASSERT_TRUE(SimDoThroughRig("set cover open"));
    EXPECT_TRUE(WaitForStatus(co, {11}));
    const long held = printLine(co, "held\n");
    EXPECT_TRUE(co.sink().WaitUntil(
        [&](const std::vector<SinkEvent>& e) {
          return has(e, from, SinkEventKind::Error, kAny) &&
                 has(e, from, SinkEventKind::OutputComplete, held) &&
                 has(e, from, SinkEventKind::StatusUpdate, 12);
        },
        3 * kEventWaitMs))
        << "no Error, or nothing after it";
    co.sink().SetBeforeErrorAnswer(nullptr);
    co.sink().ClearErrorResponse();
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  }
}

}  // namespace
