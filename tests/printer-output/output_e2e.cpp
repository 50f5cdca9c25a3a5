// The printer's output engine in the rig's library, driven through the test control object as an
// application drives it, against the simulated printer (tests/support/run_sim_e2e.sh starts the
// printer): synchronous and asynchronous output, the Error dialogue with its answers,
// ClearOutput, transactions, DirectIO and CheckHealth.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/dialogs/dialog_script.h"
#include "tests/support/control_object.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"
#include "tests/support/sim_e2e.h"
#include "tests/support/windows_version.h"
#include "transport/protocol/clean_start.h"

using namespace testco;

namespace {

constexpr DWORD kEventWaitMs = 5000;

// Property indexes and codes used here.
enum : long {
  kResultCode = 6,
  kResultCodeExtended = 7,
  kState = 9,
  kBinaryConversion = 11,
  kOutputId = 5,
  kFreezeEvents = 4,
  kPowerState = 14,
  kAsyncMode = 8001,
  kCharacterSet = 8002,
  kCoverOpen = 8003,
  kRecEmpty = 8014,
  kFlagWhenIdle = 8005,
  kErrorLevel = 8035,
  kErrorStation = 8004,
  kCheckHealthText = 1000001,
  kErrorString = 1008005,
};

escpos::sim::SimControl& g_sim = Sim();

std::vector<RegistryValue> Values(const char* deviceName) { return RigValues(deviceName); }

bool RegisterOurs() { return RegisterRigLibrary(); }

std::vector<unsigned char> ParseHexLine(const std::string& text) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < text.size(); i += 3)
    out.push_back(static_cast<unsigned char>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

// A confirmation request of the asynchronous writer: a process-identifier request whose
// identifier is three digits and 'F'.
bool IsConfirmationRequest(const std::vector<unsigned char>& b, size_t i) {
  static const unsigned char head[] = {0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30};
  if (i + 11 > b.size() || !std::equal(head, head + 7, b.begin() + static_cast<long>(i)))
    return false;
  for (size_t k = 7; k < 10; ++k)
    if (b[i + k] < '0' || b[i + k] > '9') return false;
  return b[i + 10] == 'F';
}

bool IsStatusRequest(const std::vector<unsigned char>& b, size_t i) {
  return i + 2 < b.size() && b[i] == 0x10 && b[i + 1] == 0x04 && b[i + 2] >= 1 && b[i + 2] <= 4;
}

bool IsStatusBackSwitch(const std::vector<unsigned char>& b, size_t i) {
  return i + 2 < b.size() && b[i] == 0x1D && b[i + 1] == 0x61 &&
         (b[i + 2] == 0xFF || b[i + 2] == 0x00);
}

// What the printer received since the last "clear", without the status traffic of the port's
// status thread (DLE EOT n, GS a switching automatic status back, idle NUL probes) and the
// asynchronous writer's confirmation requests. A lone NUL is told from a NUL inside a command
// by the printer's own reading of the bytes.
// The length of the clean start the port sends first after it took the printer as off (its
// NULs, where the rig passes over NUL bytes, may be gone), or 0.
size_t CleanStartAt(const std::vector<unsigned char>& b, size_t i) {
  size_t nuls = 0;
  while (i + nuls < b.size() && b[i + nuls] == 0x00) ++nuls;
  if (nuls != 0 && nuls != escpos::kCleanStartFill) return 0;
  const size_t at = i + nuls;
  if (nuls != 0 && at < b.size() && b[at] == 0x0A) return nuls + 1;
  if (at + sizeof escpos::kClearBuffers > b.size()) return 0;
  if (!std::equal(std::begin(escpos::kClearBuffers), std::end(escpos::kClearBuffers),
                  b.begin() + at))
    return 0;
  return nuls + sizeof escpos::kClearBuffers;
}

std::vector<unsigned char> Received() {
  std::vector<unsigned char> all;
  if (RigBehaviour().idleNulProbes) {
    const std::string bytes = ReceivedCommandBytes(g_sim, IsIdleProbe);
    all.assign(bytes.begin(), bytes.end());
  } else {
    all = ParseHexLine(g_sim.Value("get bytes"));
  }
  std::vector<unsigned char> out;
  for (size_t i = 0; i < all.size();) {
    if (const size_t clean = CleanStartAt(all, i)) {
      i += clean;
    } else if (IsConfirmationRequest(all, i)) {
      i += 11;
    } else if (IsStatusRequest(all, i) || IsStatusBackSwitch(all, i)) {
      i += 3;
    } else {
      out.push_back(all[i++]);
    }
  }
  return out;
}

// The same for output that the port writes as the writes `writes` and that holds lone NUL bytes
// of its own: a lone NUL counts as an idle probe only where it falls between writes
// (BytesOfWrites). The confirmation request that ends a write of the asynchronous writer is left
// out with the status traffic, whole commands each.
std::vector<unsigned char> ReceivedAsWrites(const std::vector<std::string>& writes) {
  std::vector<ReceivedCommand> commands;
  for (ReceivedCommand& c : ReceivedCommands(g_sim, [](const std::string&) { return false; })) {
    const std::vector<unsigned char> b(c.bytes.begin(), c.bytes.end());
    const bool traffic = (b.size() == 11 && IsConfirmationRequest(b, 0)) ||
                         (b.size() == 3 && (IsStatusRequest(b, 0) || IsStatusBackSwitch(b, 0)));
    if (!traffic) commands.push_back(std::move(c));
  }
  const std::string bytes = BytesOfWrites(commands, writes);
  return {bytes.begin(), bytes.end()};
}

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

bool Contains(const std::vector<unsigned char>& hay, const std::vector<unsigned char>& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

std::string HexOf(const std::vector<unsigned char>& bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    s += b;
  }
  return s;
}

// Waits (bounded) until the printer has received exactly `expected` since the last clear, read
// as the writes `writes` where they are given (ReceivedAsWrites).
bool ReceivedExactly(const std::vector<unsigned char>& expected, DWORD ms = 3000,
                     const std::vector<std::string>& writes = {}) {
  const ULONGLONG end = GetTickCount64() + ms;
  do {
    if ((writes.empty() ? Received() : ReceivedAsWrites(writes)) == expected) return true;
    Sleep(20);
  } while (GetTickCount64() < end);
  return false;
}

std::vector<std::string> Printed() { return g_sim.Send("get printed").data; }

// The printed lines, once `done` holds for them or `ms` have passed: an OutputComplete event or a
// synchronous call's return says the bytes have left the port, which on some transports is a
// moment before the printer has them all.
template <typename Done>
std::vector<std::string> PrintedOnce(Done done, DWORD ms = 3000) {
  const DWORD start = GetTickCount();
  std::vector<std::string> got = Printed();
  while (!done(got) && GetTickCount() - start < ms) {
    Sleep(20);
    got = Printed();
  }
  return got;
}

std::vector<std::string> PrintedWhen(const std::vector<std::string>& expected, DWORD ms = 3000) {
  return PrintedOnce([&](const std::vector<std::string>& got) { return got == expected; }, ms);
}

std::vector<long> OfKind(const std::vector<SinkEvent>& events, SinkEventKind kind) {
  std::vector<long> out;
  for (const SinkEvent& e : events)
    if (e.kind == kind) out.push_back(e.value);
  return out;
}

long DirectIO(ControlObject& co, long command, long data, const std::string& text) {
  std::string s = text;
  return co.CallResultCode("DirectIO", {DispatchArg::Long(command), DispatchArg::LongRef(&data),
                                        DispatchArg::StringRef(&s)});
}

long PrintLine(ControlObject& co, const std::string& line) {
  return DirectIO(co, 110, static_cast<long>(line.size()), line);
}

// Pumps messages (events may be what changes the state) and checks `holds` every 20 ms, until
// it holds or `ms` passes.
template <typename Condition>
bool PollUntil(ControlObject& co, Condition holds, DWORD ms = kEventWaitMs) {
  const ULONGLONG end = GetTickCount64() + ms;
  do {
    if (co.sink().WaitUntil([&](const std::vector<SinkEvent>&) { return holds(); }, 20))
      return true;
  } while (GetTickCount64() < end);
  return false;
}

bool WaitForProperty(ControlObject& co, long index, long value, DWORD ms = kEventWaitMs) {
  return PollUntil(
      co, [&]() { return co.GetPropertyNumber(index) == value; }, ms);
}

// Whether a power row can run: its fault shows in PowerState, which a library that opens with
// PowerNotify 0 does not keep (the parallel suite checks its power reports under PowerNotify 1).
bool ReportsPower() { return RigBehaviour().powerNotifyAfterOpen != 0; }

class OutputE2E : public SimPrinterE2E {
 protected:
  OutputE2E() : SimPrinterE2E("OutputE2E") {}

  void SetUp() override {
    SimPrinterE2E::SetUp();
    if (HasFatalFailure()) return;
    SimDo({"set cover closed", "set paper ok", "set power on", "set split 0", "set prefix none",
           "set model thermal", "set baud 0", "clear"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(ERROR_SUCCESS, WriteEntry(Values("ThermalReceipt")));
  }

  // Open, claim, enable, and wait for the first report of a ready printer (the event gates are
  // open then); the printer's records are cleared after that.
  void OpenClaimEnable(ControlObject& co) {
    OpenClaimEnableObject(co);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(co.sink().WaitUntil(
        [](const std::vector<SinkEvent>& e) {
          const std::vector<long> s = OfKind(e, SinkEventKind::StatusUpdate);
          return std::find(s.begin(), s.end(), 26) != s.end();
        },
        kEventWaitMs))
        << "the ready printer's first report";
    ASSERT_TRUE(g_sim.Do("clear"));
    co.sink().ClearEvents();
  }
};

// ---- Synchronous output and DirectIO ------------------------------------------------------------

TEST_F(OutputE2E, DirectIOSendsWhatBinaryConversionDecodes) {
  struct Case {
    const char* what;
    long command, data, conversion;
    std::string text;
    long result;
    std::vector<unsigned char> sent;
  } cases[] = {
      {"110 takes *pData characters", 110, 3, 0, "ABCDE", 0, Bytes("ABC")},
      {"110 takes at most the string", 110, 99, 0, "AB\n", 0, Bytes("AB\n")},
      {"110 refuses a negative count", 110, -1, 0, "ABC", 106, {}},
      {"nibbles: the low four bits of each character", 110, 4, 1, "1;40", 0, {0x1B, 0x40}},
      {"nibbles: an odd count is refused", 101, 0, 1, "1;4", 106, {}},
      {"decimal, ^ counting as 0", 110, 9, 2, "065^66067", 0, Bytes("ABC")},
      {"decimal: above 255 is refused", 110, 3, 2, "256", 106, {}},
      {"decimal: a count not divisible by 3", 110, 4, 2, "0650", 106, {}},
      {"decimal: not a digit", 110, 3, 2, "06x", 106, {}},
      {"101 straight to the port", 101, 0, 1, "1;40", 0, {0x1B, 0x40}},
      {"111 prints a stored image",
       111,
       1,
       0,
       "PTR_BM_CENTER",
       0,
       {0x1B, 0x61, 0x31, 0x1C, 0x70, 0x01, 0x30, 0x0A}},
      {"112 is 111", 112, 2, 0, "PTR_BM_LEFT", 0, {0x1B, 0x61, 0x30, 0x1C, 0x70, 0x02, 0x30, 0x0A}},
      {"111 with an unknown alignment", 111, 1, 0, "PTR_BM_TOP", 106, {}},
      {"100 with ESC $ n: absolute position", 100, 0, 0, "\x1B$\x05", 0, {0x1B, 0x24, 0x05, 0x00}},
      {"100 otherwise as 110 with the whole string", 100, 1, 0, "XY\n", 0, Bytes("XY\n")},
      {"another command sends nothing", 5, 0, 0, "ABC", 0, {}},
  };
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(g_sim.Do("clear"));
    co.SetPropertyNumber(kBinaryConversion, c.conversion);
    EXPECT_EQ(c.result, DirectIO(co, c.command, c.data, c.text));
    EXPECT_EQ(c.result, co.GetPropertyNumber(kResultCode));
    EXPECT_TRUE(ReceivedExactly(c.sent)) << "received " << HexOf(Received());
  }
  co.SetPropertyNumber(kBinaryConversion, 0);
  co.SetPropertyNumber(3, 0);
  EXPECT_EQ(105, DirectIO(co, 110, 1, "A"));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(103, DirectIO(co, 110, 1, "A"));
}

// Where the library asks for the status first, a fault refuses the output and nothing reaches the
// printer; where it does not (USB), the output goes and the printer prints it once the fault is
// cleared.
TEST_F(OutputE2E, SynchronousOutputChecksTheStatusFirst) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  const bool asks = RigBehaviour().syncOutputChecksStatus;
  struct Case {
    const char* fault;
    const char* restore;
    long property, value;  // what shows the service saw the fault
    long result, extended;
  } cases[] = {
      {"set cover open", "set cover closed", kCoverOpen, 1, 114, 201},
      {"set paper end", "set paper ok", kRecEmpty, 1, 114, 203},
      {"set power off", "set power on", kPowerState, 2004, RigBehaviour().powerOffResult,
       RigBehaviour().powerOffExtended},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    if (c.property == kPowerState && !ReportsPower()) continue;
    ASSERT_TRUE(SimDoThroughRig(c.fault));
    ASSERT_TRUE(WaitForProperty(co, c.property, c.value));
    ASSERT_TRUE(g_sim.Do("clear"));
    // A library whose printer can leave refuses output to a gone printer before anything else.
    const bool gone = c.property == kPowerState && Rig().library->outputNeedsPower;
    const bool held = !asks && c.property != kPowerState;
    EXPECT_EQ(gone ? 107 : held ? 0 : c.result, PrintLine(co, "lost\n"));
    EXPECT_EQ(gone || held ? 0 : c.extended, co.GetPropertyNumber(kResultCodeExtended));
    ASSERT_TRUE(SimDoThroughRig(c.restore));
    ASSERT_TRUE(WaitForProperty(co, kPowerState, 2001));
    ASSERT_TRUE(WaitForProperty(co, c.property, c.property == kPowerState ? 2001 : 0));
    if (held) {
      EXPECT_TRUE(ReceivedExactly(Bytes("lost\n"))) << "written in spite of the fault";
      EXPECT_EQ(std::vector<std::string>{"lost"}, PrintedWhen({"lost"}))
          << "printed once the fault was cleared";
      ASSERT_TRUE(g_sim.Do("clear"));
    } else {
      EXPECT_TRUE(ReceivedExactly({}, 200)) << "nothing is written on a fault";
    }
  }
  ASSERT_TRUE(g_sim.Do("clear"));
  EXPECT_EQ(0, PrintLine(co, "fine\n"));
  EXPECT_TRUE(ReceivedExactly(Bytes("fine\n")));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// An impact printer is woken by a line feed after a second without output, and only then.
TEST_F(OutputE2E, AnImpactPrinterGetsALineFeedAfterASilence) {
  ASSERT_EQ(ERROR_SUCCESS, WriteEntry(Values("DotPrint30")));
  ASSERT_TRUE(g_sim.Do("set model impact"));
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  EXPECT_EQ(0, PrintLine(co, "a\n"));
  EXPECT_EQ(0, PrintLine(co, "b\n"));
  EXPECT_TRUE(ReceivedExactly(Bytes("\na\nb\n"))) << HexOf(Received());
  Sleep(1200);
  ASSERT_TRUE(g_sim.Do("clear"));
  EXPECT_EQ(0, PrintLine(co, "c\n"));
  EXPECT_TRUE(ReceivedExactly(Bytes("\nc\n"))) << HexOf(Received());
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// ---- Asynchronous output ------------------------------------------------------------------------

TEST_F(OutputE2E, AsynchronousOutputCompletesInOrderAndReportsIdleOnce) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  co.SetPropertyNumber(kAsyncMode, 1);
  co.SetPropertyNumber(kFlagWhenIdle, 1);
  const long firstId = co.GetPropertyNumber(kOutputId) + 1;
  constexpr int kJobs = 30;
  std::vector<std::string> lines;
  for (int i = 0; i < kJobs; ++i) {
    lines.push_back("async " + std::to_string(i));
    EXPECT_EQ(0, PrintLine(co, lines.back() + "\n"));
    EXPECT_EQ(firstId + i, co.GetPropertyNumber(kOutputId));
  }
  ASSERT_TRUE(co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& e) {
        return OfKind(e, SinkEventKind::OutputComplete).size() >= kJobs &&
               !OfKind(e, SinkEventKind::StatusUpdate).empty();
      },
      kEventWaitMs));
  std::vector<long> expected;
  for (int i = 0; i < kJobs; ++i) expected.push_back(firstId + i);
  EXPECT_EQ(expected, OfKind(co.sink().Events(), SinkEventKind::OutputComplete));
  EXPECT_EQ(std::vector<long>{1001}, OfKind(co.sink().Events(), SinkEventKind::StatusUpdate));
  EXPECT_EQ(lines, PrintedWhen(lines));
  EXPECT_EQ(0, co.GetPropertyNumber(kFlagWhenIdle));
  EXPECT_EQ(2, co.GetPropertyNumber(kState));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// True once the writer has met a fault and waits for the application's answer: it is busy with
// the error properties of its Error event set. (ResultCode is no sign: the application's own
// calls overwrite it.)
// A printer that went off may still take a group on some transports (the bytes sit in the
// connection's buffers); the writer then finds it out when the printer confirms nothing for twice
// its confirmation wait, which a loaded machine stretches.
constexpr DWORD kUnconfirmedErrorWaitMs = 15000;

bool WaitForErrorWait(ControlObject& co, long level, const std::string& text,
                      DWORD ms = kEventWaitMs) {
  const bool waiting = PollUntil(
      co,
      [&]() {
        return co.GetPropertyNumber(kState) == 3 && co.GetPropertyNumber(kErrorLevel) == level &&
               co.GetPropertyString(kErrorString) == text &&
               co.GetPropertyNumber(kErrorStation) == 2;
      },
      ms);
  if (!waiting)
    ADD_FAILURE() << "State " << co.GetPropertyNumber(kState) << ", ErrorLevel "
                  << co.GetPropertyNumber(kErrorLevel) << ", ErrorString \""
                  << co.GetPropertyString(kErrorString) << "\", ErrorStation "
                  << co.GetPropertyNumber(kErrorStation);
  return waiting;
}

// A fault while jobs wait: one Error event (the application is slow to answer: events are frozen
// until the fault is gone), then what the answer says. No job is lost or printed twice.
TEST_F(OutputE2E, AsynchronousErrorsAreAnsweredWithRetryClearOrContinue) {
  struct Fault {
    const char* set;
    const char* restore;
    long property, faultValue, okValue;
    long result, extended, level;
    const char* text;
  } faults[] = {
      {"set cover open", "set cover closed", kCoverOpen, 1, 0, 114, 201, 2,
       "Printer cover is open."},
      {"set paper end", "set paper ok", kRecEmpty, 1, 0, 114, 203, 2,
       "Receipt station is out of paper."},
      {"set power off", "set power on", kPowerState, 2004, 2001, 111, 100003, 3,
       "An unrecoverable error has occurred."},
  };
  struct Answer {
    long response;
    std::vector<std::string> printed;  // of the jobs "first" and "second"
  } answers[] = {
      {11, {"first", "second"}},
      {12, {"second"}},
      {13, {"second"}},
  };
  for (const Fault& f : faults) {
    if (f.property == kPowerState && !ReportsPower()) continue;
    ASSERT_TRUE(RegisterOurs());
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co);
    co.SetPropertyNumber(kAsyncMode, 1);
    for (const Answer& a : answers) {
      SCOPED_TRACE(std::string(f.set) + " answered " + std::to_string(a.response));
      ASSERT_TRUE(g_sim.Do("clear"));
      co.sink().ClearEvents();
      co.sink().SetErrorResponse(a.response);
      ASSERT_TRUE(SimDoThroughRig(f.set));
      ASSERT_TRUE(WaitForProperty(co, f.property, f.faultValue));
      if (f.property == kPowerState && Rig().library->outputNeedsPower) {
        // Nothing is queued for a printer that is gone, so no Error event follows.
        EXPECT_EQ(107, PrintLine(co, "first\n"));
        ASSERT_TRUE(SimDoThroughRig(f.restore));
        ASSERT_TRUE(WaitForProperty(co, f.property, f.okValue));
        EXPECT_TRUE(PrintedWhen({}, 200).empty());
        EXPECT_TRUE(OfKind(co.sink().Events(), SinkEventKind::Error).empty());
        continue;
      }
      EXPECT_EQ(0, co.COFreezeEvents(true));
      const long firstId = co.GetPropertyNumber(kOutputId) + 1;
      ASSERT_EQ(0, PrintLine(co, "first\n"));
      ASSERT_EQ(0, PrintLine(co, "second\n"));
      ASSERT_TRUE(WaitForErrorWait(
          co, f.level, f.text, f.property == kPowerState ? kUnconfirmedErrorWaitMs : kEventWaitMs));
      ASSERT_TRUE(SimDoThroughRig(f.restore));
      ASSERT_TRUE(WaitForProperty(co, f.property, f.okValue));
      EXPECT_EQ(0, co.COFreezeEvents(false));

      const long lastId = firstId + 1;
      ASSERT_TRUE(co.sink().WaitUntil(
          [&](const std::vector<SinkEvent>& e) {
            const std::vector<long> done = OfKind(e, SinkEventKind::OutputComplete);
            return !done.empty() && done.back() == lastId;
          },
          kEventWaitMs));
      ASSERT_TRUE(WaitForProperty(co, kState, 2));
      const std::vector<SinkEvent> events = co.sink().Events();
      std::vector<SinkEvent> errors;
      for (const SinkEvent& e : events)
        if (e.kind == SinkEventKind::Error) errors.push_back(e);
      ASSERT_EQ(1u, errors.size());
      EXPECT_EQ(f.result, errors[0].resultCode);
      EXPECT_EQ(f.extended, errors[0].resultCodeExtended);
      EXPECT_EQ(1, errors[0].errorLocus);
      EXPECT_EQ(11, errors[0].responseIn);
      const std::vector<long> expectedIds =
          a.response == 11 ? std::vector<long>{firstId, lastId} : std::vector<long>{lastId};
      EXPECT_EQ(expectedIds, OfKind(events, SinkEventKind::OutputComplete));
      EXPECT_EQ(a.printed, PrintedWhen(a.printed));
      EXPECT_EQ(1, co.GetPropertyNumber(kErrorLevel));
      EXPECT_EQ("", co.GetPropertyString(kErrorString));
    }
    co.sink().ClearErrorResponse();
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  }
}

// The error properties of the writer's Error event stay the writer's while the application has
// not answered it, also when the printer's status changes meanwhile (the status handler would
// show its own level and text).
TEST_F(OutputE2E, AStatusChangeDuringAnErrorWaitLeavesTheErrorPropertiesAlone) {
  if (!ReportsPower()) GTEST_SKIP() << "the library keeps no PowerState";
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  co.SetPropertyNumber(kAsyncMode, 1);
  co.sink().SetErrorResponse(11);
  ASSERT_TRUE(SimDoThroughRig("set cover open"));
  ASSERT_TRUE(WaitForProperty(co, kCoverOpen, 1));
  EXPECT_EQ(0, co.COFreezeEvents(true));
  const long id = co.GetPropertyNumber(kOutputId) + 1;
  ASSERT_EQ(0, PrintLine(co, "held\n"));
  ASSERT_TRUE(WaitForErrorWait(co, 2, "Printer cover is open."));
  ASSERT_TRUE(SimDoThroughRig("set power off"));
  ASSERT_TRUE(WaitForProperty(co, kPowerState, 2004, kUnconfirmedErrorWaitMs));
  EXPECT_EQ(2, co.GetPropertyNumber(kErrorLevel));
  EXPECT_EQ("Printer cover is open.", co.GetPropertyString(kErrorString));
  // What the application reads in its handler, once the event comes.
  std::atomic<long> levelSeen{-1}, resultSeen{-1}, extendedSeen{-1};
  std::string textSeen;
  co.sink().SetBeforeErrorAnswer([&]() {
    if (levelSeen != -1) return;  // the first Error is the one held
    levelSeen = co.GetPropertyNumber(kErrorLevel);
    textSeen = co.GetPropertyString(kErrorString);
    resultSeen = co.GetPropertyNumber(kResultCode);
    extendedSeen = co.GetPropertyNumber(kResultCodeExtended);
  });
  ASSERT_TRUE(SimDoThroughRig("set power on"));
  ASSERT_TRUE(SimDoThroughRig("set cover closed"));
  ASSERT_TRUE(WaitForProperty(co, kPowerState, 2001, kUnconfirmedErrorWaitMs));
  EXPECT_EQ(0, co.COFreezeEvents(false));
  // The printer lost the line with its power: it goes again once answered, once printed.
  EXPECT_TRUE(co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& e) {
        const std::vector<long> done = OfKind(e, SinkEventKind::OutputComplete);
        return std::find(done.begin(), done.end(), id) != done.end();
      },
      kUnconfirmedErrorWaitMs));
  EXPECT_EQ(std::vector<std::string>{"held"}, PrintedWhen({"held"}));
  EXPECT_EQ(2, levelSeen.load());
  EXPECT_EQ("Printer cover is open.", textSeen);
  EXPECT_EQ(114, resultSeen.load());
  EXPECT_EQ(201, extendedSeen.load());
  co.sink().SetBeforeErrorAnswer(nullptr);
  co.sink().ClearErrorResponse();
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// One status block that the printer never sent (line noise shaped as a cover-open block) while
// output goes out raises nothing: no Error, no StatusUpdate, CoverOpen stays 0; every line is
// printed once, in order. The port asks the printer (DLE EOT 2) before it believes the block.
TEST_F(OutputE2E, AStrayFaultBlockDuringOutputRaisesNothing) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  co.SetPropertyNumber(kAsyncMode, 1);
  co.sink().SetErrorResponse(11);
  std::vector<std::string> lines;
  const auto queue = [&](int count) {
    for (int i = 0; i < count; ++i) {
      lines.push_back("stray " + std::to_string(lines.size()) + " " + std::string(30, 'x'));
      ASSERT_EQ(0, PrintLine(co, lines.back() + "\n"));
    }
  };
  queue(60);
  ASSERT_TRUE(g_sim.Do("wait lines 10 20000"));
  const size_t askedBefore = [] {
    const std::vector<unsigned char> b = ParseHexLine(g_sim.Value("get bytes"));
    size_t n = 0;
    for (size_t i = 0; i + 2 < b.size(); ++i)
      n += b[i] == 0x10 && b[i + 1] == 0x04 && b[i + 2] == 0x02;
    return n;
  }();
  ASSERT_TRUE(g_sim.Do("inject 38000000"));
  // The port asks the printer about the block (DLE EOT 2): waited for, bounded, so that what
  // follows is judged after the check; a port that never asks is judged by what follows alone.
  PollUntil(co, [&] {
    const std::vector<unsigned char> b = ParseHexLine(g_sim.Value("get bytes"));
    size_t n = 0;
    for (size_t i = 0; i + 2 < b.size(); ++i)
      n += b[i] == 0x10 && b[i + 1] == 0x04 && b[i + 2] == 0x02;
    return n > askedBefore;
  });
  queue(20);
  ASSERT_TRUE(co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& e) {
        return OfKind(e, SinkEventKind::OutputComplete).size() >= lines.size();
      },
      60000));
  const std::vector<SinkEvent> events = co.sink().Events();
  EXPECT_TRUE(OfKind(events, SinkEventKind::Error).empty()) << "a false Error";
  const std::vector<long> status = OfKind(events, SinkEventKind::StatusUpdate);
  EXPECT_EQ(status.end(), std::find(status.begin(), status.end(), 11)) << "a false cover-open";
  EXPECT_EQ(0, co.GetPropertyNumber(kCoverOpen));
  EXPECT_EQ(lines, PrintedWhen(lines, 5000));
  co.sink().ClearErrorResponse();
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// A printer that reads at 9600 baud loses its power while a long queue goes out (the port may
// send faster, and its buffers hold what the printer has not read): no line is lost, what comes
// again follows what was printed in order, and it is no more than what may wait for the
// printer's answer (1024 bytes, plus the line that crossed it).
TEST_F(OutputE2E, APowerLossOnASlowReaderReprintsNoMoreThanTheUnansweredWindow) {
  constexpr int kLines = 120;
  constexpr size_t kLineBytes = 40;  // with its LF
  constexpr size_t kWindowBytes = 1024;
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  co.SetPropertyNumber(kAsyncMode, 1);
  co.sink().SetErrorResponse(11);
  std::atomic<bool> off{false};
  co.sink().SetBeforeErrorAnswer([&]() {
    const ULONGLONG end = GetTickCount64() + 20000;
    while ((off || g_sim.Value("get state").find("power=on") == std::string::npos) &&
           GetTickCount64() < end)
      Sleep(20);
  });
  ASSERT_TRUE(g_sim.Do("set baud 9600"));
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    char head[16];
    std::snprintf(head, sizeof head, "slow %03d ", i);
    lines.push_back(head + std::string(kLineBytes - 1 - std::strlen(head), 'a' + i % 26));
    ASSERT_EQ(0, PrintLine(co, lines.back() + "\n"));
  }
  ASSERT_TRUE(g_sim.Do("wait lines 20 30000"));
  off = true;
  for (const std::string& c : Rig().powerOff) ASSERT_TRUE(g_sim.Do(c)) << c;
  ASSERT_TRUE(g_sim.Do("wait power off 5000"));
  // Long enough for the printer to have read (and dropped) a whole window meanwhile.
  Sleep(2500);
  for (const std::string& c : Rig().powerOn) ASSERT_TRUE(g_sim.Do(c)) << c;
  off = false;
  const bool allDone = co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& e) {
        return OfKind(e, SinkEventKind::OutputComplete).size() >= static_cast<size_t>(kLines);
      },
      90000);
  co.sink().SetBeforeErrorAnswer(nullptr);
  ASSERT_TRUE(g_sim.Do("set baud 0"));
  ASSERT_TRUE(allDone) << "not every line completed";

  const std::vector<std::string> printed = PrintedOnce(
      [&](const std::vector<std::string>& got) { return got.size() >= lines.size(); }, 10000);
  size_t cut = 0;
  while (cut < printed.size() && cut < lines.size() && printed[cut] == lines[cut]) ++cut;
  size_t from = cut;
  if (cut < printed.size()) {
    const auto resumed = std::find(lines.begin(), lines.end(), printed[cut]);
    ASSERT_NE(resumed, lines.end()) << "printed after the power loss: " << printed[cut];
    from = static_cast<size_t>(resumed - lines.begin());
  }
  ASSERT_LE(from, cut) << "lines lost at the power loss";
  EXPECT_LE((cut - from) * kLineBytes, kWindowBytes + kLineBytes)
      << cut - from << " lines printed twice";
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(from), lines.end()),
            std::vector<std::string>(printed.begin() + static_cast<long>(cut), printed.end()))
      << "out of order after the power loss";
  co.sink().ClearErrorResponse();
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// ClearOutput while the writer waits for the answer to an Error event that FreezeEvents holds
// back: the queue is emptied and the held Error record is never delivered; output queued after
// that prints and completes as usual.
TEST_F(OutputE2E, ClearOutputDuringAnErrorWaitEmptiesTheQueueAndPurgesTheHeldError) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  co.SetPropertyNumber(kAsyncMode, 1);
  ASSERT_TRUE(g_sim.Do("set cover open"));
  ASSERT_TRUE(WaitForProperty(co, kCoverOpen, 1));
  co.SetPropertyNumber(kFreezeEvents, 1);
  co.sink().ClearEvents();
  for (const char* line : {"one\n", "two\n", "three\n"}) ASSERT_EQ(0, PrintLine(co, line));
  ASSERT_TRUE(WaitForErrorWait(co, 2, "Printer cover is open."));
  EXPECT_EQ(0, co.CallResultCode("ClearOutput"));
  ASSERT_TRUE(WaitForProperty(co, kState, 2));
  ASSERT_TRUE(g_sim.Do("set cover closed"));
  ASSERT_TRUE(WaitForProperty(co, kCoverOpen, 0));
  co.SetPropertyNumber(kFreezeEvents, 0);
  const long nextId = co.GetPropertyNumber(kOutputId) + 1;
  ASSERT_EQ(0, PrintLine(co, "after\n"));
  ASSERT_TRUE(co.sink().WaitForEvent(SinkEventKind::OutputComplete, kEventWaitMs));
  const std::vector<SinkEvent> events = co.sink().Events();
  EXPECT_TRUE(OfKind(events, SinkEventKind::Error).empty());
  EXPECT_EQ(std::vector<long>{nextId}, OfKind(events, SinkEventKind::OutputComplete));
  EXPECT_EQ(std::vector<std::string>{"after"}, PrintedWhen({"after"}));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// An Error's answer belongs to that Error. ClearOutput ends the first Error's wait; output
// queued then meets the cover still open and raises a second Error; the first Error's answer
// (clear), given while the second waits, from inside its handler or once the control object lets
// frozen events through, ends nothing: the second Error's own answer (retry, once the cover is
// closed) prints the output.
TEST_F(OutputE2E, AnErrorsAnswerEndsTheWaitOfThatErrorOnly) {
  const std::string coverText = "Printer cover is open.";
  for (const bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "events frozen by the control object" : "inside the Error's handler");
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co);
    co.SetPropertyNumber(kAsyncMode, 1);
    ASSERT_TRUE(g_sim.Do("set cover open"));
    ASSERT_TRUE(WaitForProperty(co, kCoverOpen, 1));
    // Inside a handler no event may be waited for: the properties are read until they show.
    const auto shows = [&](long level, const std::string& text) {
      const ULONGLONG end = GetTickCount64() + kEventWaitMs;
      while (GetTickCount64() < end) {
        if (co.GetPropertyNumber(kErrorLevel) == level &&
            co.GetPropertyString(kErrorString) == text)
          return true;
        Sleep(20);
      }
      return false;
    };
    // The first Error's wait ends by ClearOutput; the second Error waits for its answer.
    const auto clearAndQueueAgain = [&]() {
      EXPECT_EQ(0, co.CallResultCode("ClearOutput"));
      EXPECT_TRUE(shows(1, "")) << "the first Error still waits";
      EXPECT_EQ(0, PrintLine(co, "E2\n"));
      EXPECT_TRUE(shows(2, coverText)) << "no second Error";
    };
    co.sink().SetErrorHandler([&](int nth, long) -> long {
      if (nth == 1) {
        if (!frozen) clearAndQueueAgain();
        return 12;
      }
      EXPECT_TRUE(g_sim.Do("set cover closed"));
      return 11;
    });
    const long e2Id = co.GetPropertyNumber(kOutputId) + 2;
    if (frozen) EXPECT_EQ(0, co.COFreezeEvents(true));
    ASSERT_EQ(0, PrintLine(co, "E1\n"));
    if (frozen) {
      ASSERT_TRUE(WaitForErrorWait(co, 2, coverText));
      clearAndQueueAgain();
      EXPECT_EQ(0, co.COFreezeEvents(false));
    }
    EXPECT_TRUE(co.sink().WaitUntil(
        [&](const std::vector<SinkEvent>& e) {
          const std::vector<long> done = OfKind(e, SinkEventKind::OutputComplete);
          return std::find(done.begin(), done.end(), e2Id) != done.end();
        },
        kUnconfirmedErrorWaitMs))
        << "E2 never completed";
    const std::vector<SinkEvent> events = co.sink().Events();
    EXPECT_EQ(2u, OfKind(events, SinkEventKind::Error).size());
    EXPECT_EQ(std::vector<long>{e2Id}, OfKind(events, SinkEventKind::OutputComplete));
    EXPECT_EQ(std::vector<std::string>{"E2"}, PrintedWhen({"E2"}));
    co.sink().SetErrorHandler(nullptr);
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  }
}

// ClearOutput while many jobs are being written: the group in progress completes, every later job
// is dropped, nothing printed twice; new output prints after it.
TEST_F(OutputE2E, ClearOutputWhileWritingLetsTheCurrentJobFinishAndDropsTheRest) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  co.SetPropertyNumber(kAsyncMode, 1);
  const long firstId = co.GetPropertyNumber(kOutputId) + 1;
  constexpr int kJobs = 300;
  // Long lines: the port paces its writes to the line speed, so the queue is far from written
  // when ClearOutput comes, however slowly this test runs.
  const std::string tail(400, '.');
  for (int i = 0; i < kJobs; ++i)
    ASSERT_EQ(0, PrintLine(co, "job " + std::to_string(i) + tail + "\n"));
  EXPECT_EQ(0, co.CallResultCode("ClearOutput"));
  ASSERT_TRUE(WaitForProperty(co, kState, 2));
  const long nextId = co.GetPropertyNumber(kOutputId) + 1;
  ASSERT_EQ(0, PrintLine(co, "after\n"));
  ASSERT_TRUE(co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& e) {
        const std::vector<long> done = OfKind(e, SinkEventKind::OutputComplete);
        return !done.empty() && done.back() == nextId;
      },
      kEventWaitMs));
  const std::vector<long> done = OfKind(co.sink().Events(), SinkEventKind::OutputComplete);
  ASSERT_LT(done.size(), static_cast<size_t>(kJobs)) << "ClearOutput dropped nothing";
  const std::vector<std::string> printed = Printed();
  ASSERT_EQ(done.size(), printed.size());
  for (size_t i = 0; i + 1 < done.size(); ++i) {
    EXPECT_EQ(firstId + static_cast<long>(i), done[i]);
    EXPECT_EQ("job " + std::to_string(i) + tail, printed[i]);
  }
  EXPECT_EQ("after", printed.back());
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// The release gives queued output time to print before it leaves.
TEST_F(OutputE2E, ReleaseDrainsQueuedOutputFirst) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  co.SetPropertyNumber(kAsyncMode, 1);
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) {
    lines.push_back("drain " + std::to_string(i));
    ASSERT_EQ(0, PrintLine(co, lines.back() + "\n"));
  }
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  EXPECT_EQ(lines, PrintedWhen(lines));
}

// Output the printer cannot take while the application does not answer (events frozen): the
// release gives it its time, then leaves the writer's wait at once; the jobs are gone and do not
// print on the next claim.
TEST_F(OutputE2E, ReleaseDuringAnUnansweredErrorDropsTheJobs) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  co.SetPropertyNumber(kAsyncMode, 1);
  ASSERT_TRUE(g_sim.Do("set cover open"));
  ASSERT_TRUE(WaitForProperty(co, kCoverOpen, 1));
  co.SetPropertyNumber(kFreezeEvents, 1);
  ASSERT_EQ(0, PrintLine(co, "stuck\n"));
  ASSERT_TRUE(WaitForErrorWait(co, 2, "Printer cover is open."));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  ASSERT_TRUE(g_sim.Do("set cover closed"));
  co.sink().ClearEvents();
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  co.SetPropertyNumber(3, 1);
  co.SetPropertyNumber(kFreezeEvents, 0);
  EXPECT_EQ(0, co.COFreezeEvents(false));  // output right after enabling keeps the gates shut
  ASSERT_EQ(0, PrintLine(co, "fresh\n"));
  ASSERT_TRUE(co.sink().WaitForEvent(SinkEventKind::OutputComplete, kEventWaitMs));
  EXPECT_TRUE(OfKind(co.sink().Events(), SinkEventKind::Error).empty());
  EXPECT_EQ(std::vector<std::string>{"fresh"}, PrintedWhen({"fresh"}));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// Synchronous output never overtakes queued asynchronous output. While a long queue is being
// written (the port paces it to the line speed), every synchronous output call answers 113 and
// sends nothing: no text, no setter's command, nothing buffered for a transaction, whose end is
// refused too and leaves it open. PrintImmediate prints at once, as it is meant to. Once the
// queue is written, synchronous output follows it.
TEST_F(OutputE2E, SynchronousOutputWaitsForQueuedAsynchronousOutput) {
  using Call = long (*)(ControlObject&);
  struct Case {
    const char* what;
    Call call;
  } cases[] = {
      {"PrintNormal",
       [](ControlObject& co) {
         return co.CallResultCode("PrintNormal",
                                  {DispatchArg::Long(2), DispatchArg::String("sync\n")});
       }},
      {"DirectIO 110", [](ControlObject& co) { return PrintLine(co, "sync\n"); }},
      {"PrintBarCode",
       [](ControlObject& co) {
         return co.CallResultCode(
             "PrintBarCode", {DispatchArg::Long(2), DispatchArg::String("490123456789"),
                              DispatchArg::Long(104), DispatchArg::Long(50), DispatchArg::Long(300),
                              DispatchArg::Long(-2), DispatchArg::Long(-13)});
       }},
      {"CutPaper",
       [](ControlObject& co) { return co.CallResultCode("CutPaper", {DispatchArg::Long(100)}); }},
      {"RotatePrint",
       [](ControlObject& co) {
         return co.CallResultCode("RotatePrint", {DispatchArg::Long(2), DispatchArg::Long(0x0102)});
       }},
      {"PageModePrint",
       [](ControlObject& co) {
         return co.CallResultCode("PageModePrint", {DispatchArg::Long(1)});
       }},
      {"CharacterSet setter",
       [](ControlObject& co) {
         co.SetPropertyNumber(kCharacterSet, 1252);
         return co.GetPropertyNumber(kResultCode);
       }},
  };
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  const long characterSet = co.GetPropertyNumber(kCharacterSet);
  co.SetPropertyNumber(kAsyncMode, 1);
  const long firstId = co.GetPropertyNumber(kOutputId) + 1;
  constexpr int kJobs = 150;
  const std::string tail(400, '.');
  std::vector<std::string> queued;
  for (int i = 0; i < kJobs; ++i) {
    queued.push_back("queued " + std::to_string(i) + tail);
    ASSERT_EQ(0, PrintLine(co, queued.back() + "\n"));
  }
  co.SetPropertyNumber(kAsyncMode, 0);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(113, c.call(co));
    EXPECT_EQ(113, co.GetPropertyNumber(kResultCode));
  }
  EXPECT_EQ(characterSet, co.GetPropertyNumber(kCharacterSet))
      << "a refused setter changes nothing";
  EXPECT_EQ(0, co.CallResultCode("PrintImmediate",
                                 {DispatchArg::Long(2), DispatchArg::String("immediate\n")}));
  EXPECT_EQ(0,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(11)}));
  EXPECT_EQ(113, PrintLine(co, "in transaction\n"));
  EXPECT_EQ(113,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(12)}));
  const size_t doneBefore = OfKind(co.sink().Events(), SinkEventKind::OutputComplete).size();
  ASSERT_LT(doneBefore, static_cast<size_t>(kJobs)) << "the queue was written before the calls";

  ASSERT_TRUE(co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& e) {
        return OfKind(e, SinkEventKind::OutputComplete).size() >= static_cast<size_t>(kJobs);
      },
      60000));
  ASSERT_TRUE(WaitForProperty(co, kState, 2));
  // The open transaction ends now, with nothing in it; then synchronous output goes on.
  EXPECT_EQ(0,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(12)}));
  EXPECT_EQ(0, PrintLine(co, "after\n"));

  std::vector<long> ids;
  for (int i = 0; i < kJobs; ++i) ids.push_back(firstId + i);
  EXPECT_EQ(ids, OfKind(co.sink().Events(), SinkEventKind::OutputComplete));
  std::vector<std::string> printed = PrintedOnce(
      [](const std::vector<std::string>& got) { return !got.empty() && got.back() == "after"; });
  const auto immediate = std::find(printed.begin(), printed.end(), "immediate");
  ASSERT_NE(immediate, printed.end());
  EXPECT_LT(immediate - printed.begin(), kJobs) << "PrintImmediate waited for the queue";
  printed.erase(immediate);
  queued.push_back("after");
  EXPECT_EQ(queued, printed);
  const std::vector<std::string> commands = g_sim.Send("get commands").data;
  for (const std::string& command : commands) {
    EXPECT_NE(0u, command.rfind("GS k", 0)) << "a refused barcode reached the printer";
    EXPECT_NE(0u, command.rfind("ESC t", 0)) << "a refused setter's command reached the printer";
  }
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// ---- Transactions -------------------------------------------------------------------------------

const std::vector<unsigned char> kProcessIdRequest = {0x1D, 0x28, 0x48, 0x06, 0x00, 0x30,
                                                      0x30, 0x46, 0x46, 0x46, 0x46};

// A synchronous transaction reaches the printer as one block at the end, and the end returns once
// the printer has answered the process-identifier request, however the reply arrives.
TEST_F(OutputE2E, SynchronousTransactionEndsOnTheProcessIdReply) {
  struct Case {
    const char* what;
    const char* replies;
  } cases[] = {
      {"reply in one piece", "set split 0"},
      {"reply split byte by byte", "set split 15"},
      {"reply behind a status block", "set prefix 10000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(RegisterOurs());
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co);
    ASSERT_TRUE(g_sim.Do(c.replies));
    const std::string pidsBefore = g_sim.Value("get pid");
    EXPECT_EQ(0,
              co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(11)}));
    EXPECT_EQ(0, PrintLine(co, "first\n"));
    EXPECT_EQ(0, PrintLine(co, "second\n"));
    // The bound: the external check's test print goes to the printer at once, behind anything
    // written before it.
    EXPECT_EQ(0, co.CallResultCode("CheckHealth", {DispatchArg::Long(2)}));
    std::vector<unsigned char> got;
    EXPECT_TRUE(co.sink().WaitUntil(
        [&](const std::vector<SinkEvent>&) {
          got = Received();
          return Contains(got, Bytes("Interactive HCheck!!\n"));
        },
        5000))
        << "the test print did not come: " << HexOf(got);
    EXPECT_FALSE(Contains(got, Bytes("first\n"))) << "buffered until the end: " << HexOf(got);
    EXPECT_EQ(0,
              co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(12)}));
    // The reply was seen: the printer had answered before the call returned.
    EXPECT_NE(pidsBefore, g_sim.Value("get pid"));
    // The block, whole and once, after the test print.
    std::vector<unsigned char> expected = Bytes("first\nsecond\n");
    expected.insert(expected.end(), kProcessIdRequest.begin(), kProcessIdRequest.end());
    got = Received();
    const auto block = std::search(got.begin(), got.end(), expected.begin(), expected.end());
    EXPECT_TRUE(block != got.end() &&
                got.end() - block == static_cast<std::ptrdiff_t>(expected.size()))
        << HexOf(got);
    EXPECT_FALSE(Contains(std::vector<unsigned char>(got.begin(), block), Bytes("first\n")))
        << HexOf(got);
    ASSERT_TRUE(g_sim.Do("set split 0"));
    ASSERT_TRUE(g_sim.Do("set prefix none"));
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  }
}

// A fault at the end keeps the buffered jobs; the next end sends them all.
TEST_F(OutputE2E, AFailedTransactionEndKeepsItsJobsForTheNextEnd) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  EXPECT_EQ(0,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(11)}));
  EXPECT_EQ(0, PrintLine(co, "kept\n"));
  ASSERT_TRUE(g_sim.Do("set cover open"));
  ASSERT_TRUE(WaitForProperty(co, kCoverOpen, 1));
  EXPECT_EQ(114,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(12)}));
  EXPECT_EQ(201, co.GetPropertyNumber(kResultCodeExtended));
  ASSERT_TRUE(g_sim.Do("set cover closed"));
  ASSERT_TRUE(WaitForProperty(co, kCoverOpen, 0));
  EXPECT_EQ(0,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(12)}));
  EXPECT_EQ(std::vector<std::string>{"kept"}, PrintedWhen({"kept"}));
  // Station and Control are checked.
  EXPECT_EQ(106,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(1), DispatchArg::Long(11)}));
  EXPECT_EQ(106,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(13)}));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// A printer that keeps a ready status but does not answer yet holds the end; a release from
// another thread ends the wait, and the end then reports that nothing was confirmed.
TEST_F(OutputE2E, ReleaseEndsATransactionWaitWithAFailure) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  EXPECT_EQ(0,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(11)}));
  EXPECT_EQ(0, PrintLine(co, "unconfirmed\n"));
  ASSERT_TRUE(g_sim.Do("set delay 5000"));
  std::atomic<long> endResult{-1}, endExtended{-1};
  std::thread ender([&]() {
    endResult =
        co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(12)});
    endExtended = co.GetPropertyNumber(kResultCodeExtended);
  });
  std::vector<unsigned char> expected = Bytes("unconfirmed\n");
  expected.insert(expected.end(), kProcessIdRequest.begin(), kProcessIdRequest.end());
  const bool requested = ReceivedExactly(expected);
  EXPECT_EQ(-1, endResult.load()) << "the end returned before the reply";
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  ender.join();
  EXPECT_TRUE(requested) << HexOf(Received());
  EXPECT_EQ(111, endResult.load());
  EXPECT_EQ(100003, endExtended.load());
  ASSERT_TRUE(g_sim.Do("set delay 0"));
  // The late reply goes out to nobody; once it is out, what is left is discarded.
  EXPECT_TRUE(co.sink().WaitUntil(
      [](const std::vector<SinkEvent>&) {
        return g_sim.Value("get sent").find("37 22 46 46 46 46 00") != std::string::npos;
      },
      15000))
      << "the late reply never went out";
  ASSERT_TRUE(g_sim.Do("discard"));
}

// Asynchronously the end returns at once; the writer sends the blocks and one 00 byte, then one
// OutputComplete for the one OutputID the transaction took.
TEST_F(OutputE2E, AnAsynchronousTransactionCompletesOnce) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  co.SetPropertyNumber(kAsyncMode, 1);
  const long id = co.GetPropertyNumber(kOutputId) + 1;
  EXPECT_EQ(0,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(11)}));
  EXPECT_EQ(0, PrintLine(co, "one\n"));
  EXPECT_EQ(0, PrintLine(co, "two\n"));
  EXPECT_EQ(0,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(12)}));
  EXPECT_EQ(id, co.GetPropertyNumber(kOutputId));
  ASSERT_TRUE(co.sink().WaitForEvent(SinkEventKind::OutputComplete, kEventWaitMs));
  // Each job and the closing byte are writes of their own.
  const std::vector<std::string> writes = {"one\n", "two\n", std::string(1, '\0')};
  EXPECT_TRUE(ReceivedExactly({'o', 'n', 'e', '\n', 't', 'w', 'o', '\n', 0x00}, 3000, writes))
      << HexOf(ReceivedAsWrites(writes));
  // A job after the transaction completes after it: a second completion of the transaction
  // would come before this one.
  ASSERT_EQ(0, PrintLine(co, "after\n"));
  ASSERT_TRUE(co.sink().WaitUntil(
      [](const std::vector<SinkEvent>& e) {
        return OfKind(e, SinkEventKind::OutputComplete).size() >= 2;
      },
      kEventWaitMs));
  EXPECT_EQ((std::vector<long>{id, id + 1}),
            OfKind(co.sink().Events(), SinkEventKind::OutputComplete));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// ---- CheckHealth --------------------------------------------------------------------------------

// The test print of the external check (level 2) or of the interactive check's Start button.
std::vector<unsigned char> TestPrint(bool external) {
  const LibraryBehaviour& b = RigBehaviour();
  return Bytes(std::string("\x1B\x40\x0A") + "Interactive HCheck!!\n" +
               (external ? b.checkHealthExternalMakerLine : b.checkHealthInteractiveMakerLine) +
               b.checkHealthVersionLine +
               (external ? b.checkHealthExternalDeviceLine : b.checkHealthInteractiveDeviceLine));
}

TEST_F(OutputE2E, CheckHealthInternalAndExternal) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  EXPECT_EQ(0, co.CallResultCode("CheckHealth", {DispatchArg::Long(1)}));
  EXPECT_EQ("Last check was internal.", co.GetPropertyString(kCheckHealthText));
  EXPECT_TRUE(ReceivedExactly({}, 200));
  EXPECT_EQ(0, co.CallResultCode("CheckHealth", {DispatchArg::Long(2)}));
  EXPECT_EQ("Last check was external.", co.GetPropertyString(kCheckHealthText));
  EXPECT_TRUE(ReceivedExactly(TestPrint(true))) << HexOf(Received());
  for (long level : {0L, 4L})
    EXPECT_EQ(106, co.CallResultCode("CheckHealth", {DispatchArg::Long(level)}));

  struct Case {
    const char* fault;
    const char* restore;
    long property, value, okValue;
    long level, result, extended;
  } cases[] = {
      {"set cover open", "set cover closed", kCoverOpen, 1, 0, 1, 114, 201},
      {"set cover open", "set cover closed", kCoverOpen, 1, 0, 2, 114, 201},
      {"set paper end", "set paper ok", kRecEmpty, 1, 0, 2, 114, 203},
      {"set power off", "set power on", kPowerState, 2004, 2001, 2, 114, 2004},
      {"set power off", "set power on", kPowerState, 2004, 2001, 1, 111, 100003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + " level " + std::to_string(c.level));
    if (c.property == kPowerState && !ReportsPower()) continue;
    ASSERT_TRUE(SimDoThroughRig(c.fault));
    ASSERT_TRUE(WaitForProperty(co, c.property, c.value));
    ASSERT_TRUE(g_sim.Do("clear"));
    EXPECT_EQ(c.result, co.CallResultCode("CheckHealth", {DispatchArg::Long(c.level)}));
    EXPECT_EQ(c.extended, co.GetPropertyNumber(kResultCodeExtended));
    ASSERT_TRUE(SimDoThroughRig(c.restore));
    ASSERT_TRUE(WaitForProperty(co, c.property, c.okValue));
    EXPECT_TRUE(ReceivedExactly({}, 200));
  }
  // Disabled: refused at either level, and the last check's text stays.
  const std::string lastCheck = co.GetPropertyString(kCheckHealthText);
  co.SetPropertyNumber(3, 0);
  for (long level : {1L, 2L}) {
    EXPECT_EQ(105, co.CallResultCode("CheckHealth", {DispatchArg::Long(level)}));
    EXPECT_EQ(lastCheck, co.GetPropertyString(kCheckHealthText));
  }
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// The interactive check: each Start prints the test again; Close without Start leaves the result
// that was there before.
TEST_F(OutputE2E, CheckHealthInteractiveRunsTheTestPrintPerStart) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  {
    DialogScript script(L"CheckHealth",
                        {[](HWND d) { Click(d, 1000); }, [](HWND d) { Click(d, 1000); },
                         [](HWND d) { Click(d, 1001); }});
    EXPECT_EQ(0, co.CallResultCode("CheckHealth", {DispatchArg::Long(3)}));
    script.Stop();
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_FALSE(script.Forced());
  }
  std::vector<unsigned char> twice = TestPrint(false);
  const std::vector<unsigned char> once = TestPrint(false);
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_TRUE(ReceivedExactly(twice)) << HexOf(Received());
  EXPECT_EQ("Last check was interactive.", co.GetPropertyString(kCheckHealthText));

  EXPECT_EQ(106, co.CallResultCode("CheckHealth", {DispatchArg::Long(9)}));
  ASSERT_TRUE(g_sim.Do("clear"));
  {
    DialogScript script(L"CheckHealth", {[](HWND d) { Click(d, 1001); }});
    EXPECT_EQ(106, co.CallResultCode("CheckHealth", {DispatchArg::Long(3)}));
    script.Stop();
    EXPECT_TRUE(script.AllStepsRan());
  }
  EXPECT_TRUE(ReceivedExactly({}, 200));

  ASSERT_TRUE(g_sim.Do("set cover open"));
  ASSERT_TRUE(WaitForProperty(co, kCoverOpen, 1));
  {
    // Where the library shows the failed Start in a message box, the person at the dialog
    // closes it; the dialog's Close is queued, as it may come while the box is up.
    const bool box = RigBehaviour().checkHealthStartMessageBox;
    DialogScript message(L"POSPrinter", {[](HWND d) { SendMessageW(d, WM_COMMAND, IDOK, 0); }});
    DialogScript script(L"CheckHealth", {[](HWND d) { Click(d, 1000); },
                                         [](HWND d) { PostMessageW(d, WM_COMMAND, 1001, 0); }});
    EXPECT_EQ(114, co.CallResultCode("CheckHealth", {DispatchArg::Long(3)}));
    script.Stop();
    message.Stop();
    EXPECT_FALSE(script.Forced());
    EXPECT_EQ(box, message.AllStepsRan()) << "message box";
    EXPECT_FALSE(message.Forced());
  }
  EXPECT_EQ(201, co.GetPropertyNumber(kResultCodeExtended));
  ASSERT_TRUE(g_sim.Do("set cover closed"));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// ---- Stress -------------------------------------------------------------------------------------

// Thousands of asynchronous jobs of mixed sizes while the printer's cover and paper come and go.
// The application answers every Error with retry once the fault is gone. Every job is printed
// exactly once and in order, and every OutputID completes once, in order.
TEST_F(OutputE2E, StressManyJobsThroughCoverAndPaperFaults) {
  // The queue takes seconds to go out, as on a serial line.
  if (!Rig().pace.empty()) {
    ASSERT_TRUE(g_sim.Do(Rig().pace));
  }
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  co.SetPropertyNumber(kAsyncMode, 1);
  co.sink().SetErrorResponse(11);
  // The application answers retry once the operator has mended the printer.
  co.sink().SetBeforeErrorAnswer([]() {
    const ULONGLONG end = GetTickCount64() + 3000;
    for (;;) {
      const std::string state = g_sim.Value("get state");
      if (state.find("cover=closed") != std::string::npos &&
          state.find("paper=ok") != std::string::npos)
        break;
      if (GetTickCount64() >= end) break;
      Sleep(10);
    }
    Sleep(30);  // the printer's status report reaches the port
  });

  escpos::sim::SimControl faults;
  ASSERT_TRUE(faults.Connect());
  std::atomic<bool> done{false};
  std::thread toggler([&]() {
    const char* const steps[][2] = {{"set cover open", "set cover closed"},
                                    {"set paper end", "set paper ok"}};
    // A handful of faults while the queue is being written; the port learns of each change
    // within its status period, so more would only make the run longer. Each lasts longer
    // than one status pass: a line that gives the writer no sign of a fault by itself (USB
    // takes the bytes of a printer with its cover open) reports it only through the status.
    for (unsigned i = 0; i < 8 && !done; ++i) {
      Sleep(500);
      faults.Do(steps[i % 2][0]);
      Sleep(550 + 50 * (i % 3));
      faults.Do(steps[i % 2][1]);
    }
  });

  constexpr int kJobs = 2000;
  const long firstId = co.GetPropertyNumber(kOutputId) + 1;
  std::vector<std::string> lines;
  unsigned seed = 12345;
  for (int i = 0; i < kJobs; ++i) {
    seed = seed * 1103515245u + 12345u;
    char head[16];
    std::snprintf(head, sizeof head, "J%05d ", i);
    lines.push_back(head + std::string((seed >> 16) % 50, static_cast<char>('a' + i % 26)));
    ASSERT_EQ(0, PrintLine(co, lines.back() + "\n"));
  }
  const bool allDone = co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& e) {
        return OfKind(e, SinkEventKind::OutputComplete).size() >= static_cast<size_t>(kJobs);
      },
      120000);
  done = true;
  toggler.join();
  co.sink().SetBeforeErrorAnswer(nullptr);
  ASSERT_TRUE(g_sim.Do("set cover closed"));
  ASSERT_TRUE(g_sim.Do("set paper ok"));
  ASSERT_TRUE(allDone) << "not every job completed";

  const std::vector<SinkEvent> events = co.sink().Events();
  const std::vector<long> ids = OfKind(events, SinkEventKind::OutputComplete);
  ASSERT_EQ(static_cast<size_t>(kJobs), ids.size());
  for (int i = 0; i < kJobs; ++i) ASSERT_EQ(firstId + i, ids[i]) << "at " << i;
  EXPECT_FALSE(OfKind(events, SinkEventKind::Error).empty()) << "no fault met the output";
  const std::vector<std::string> printed = PrintedOnce(
      [&](const std::vector<std::string>& got) { return got.size() >= lines.size(); }, 5000);
  ASSERT_EQ(lines.size(), printed.size());
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], printed[i]) << "line " << i;
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

}  // namespace

// `--windows VERSION` first runs the suite as a program of that Windows (windows_version.h).
int main(int argc, char** argv) {
  int asOlderWindows = 0;
  if (testsupport::RunAsWindowsVersion(&argc, argv, &asOlderWindows)) return asOlderWindows;
  ::testing::InitGoogleTest(&argc, argv);
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version))
    std::printf("Windows %lu.%lu, platform %lu\n", version.dwMajorVersion, version.dwMinorVersion,
                version.dwPlatformId);
  return RUN_ALL_TESTS();
}
