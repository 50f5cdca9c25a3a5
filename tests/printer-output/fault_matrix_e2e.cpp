// Asynchronous output through printer faults, one row per fault, each under every answer: 300
// lines are queued, the printer fails while they go out, and the application answers every Error
// with retry, clear or continue once the printer is healthy again (error_answer_e2e.cpp: each
// answer to the Errors of a printer that does not confirm its output, case by case). Lines
// reach the printer in order, none glued to another, and no line is reported complete before the
// printer has it. Under retry every line prints and completes; a line the printer printed but
// could not confirm before it lost its power, its connection or its answers may come again (a
// bounded run of them). Under clear and continue nothing prints twice; what the printer did not
// confirm at an Error is given up (a bounded run, without OutputComplete) and the rest completes.
// Runs against the rig's library and its simulated printer (tests/support/run_sim_e2e.sh); a row
// names the transports it applies to.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_control.h"
#include "tests/support/control_object.h"
#include "tests/support/sim_e2e.h"

using namespace testco;

namespace {

constexpr int kLines = 300;
// Lines are long enough that a printer which stops reading fills every buffer on the way.
constexpr int kLineLength = 60;
// Faults begin once this many lines were printed: the queue is still full then.
constexpr int kFaultAfterLines = 30;
constexpr DWORD kRowLimitMs = 90000;
constexpr DWORD kEventWaitMs = 5000;
// Lines printed again after the printer lost its power or its connection: those it printed
// after the last confirmation that reached the port, at most two confirmation requests' runs
// of 8 groups.
constexpr size_t kReprintBound = 16;

enum : long {
  kOutputId = 5,
  kPowerState = 14,
  kAsyncMode = 8001,
  kCoverOpen = 8003,
};

escpos::sim::SimControl& g_sim = Sim();

std::vector<long> OfKind(const std::vector<SinkEvent>& events, SinkEventKind kind) {
  std::vector<long> out;
  for (const SinkEvent& e : events)
    if (e.kind == kind) out.push_back(e.value);
  return out;
}

long PrintLine(ControlObject& co, const std::string& line) {
  long count = static_cast<long>(line.size());
  std::string text = line;
  return co.CallResultCode("DirectIO", {DispatchArg::Long(110), DispatchArg::LongRef(&count),
                                        DispatchArg::StringRef(&text)});
}

// One step of a fault: a simulator command, or a pause when `command` is empty.
struct Step {
  const char* command;
  DWORD pauseMs;
};

// What a row does to the printer's output.
enum class Loss {
  None,   // nothing: every line prints once
  Power,  // it loses its power: lines printed but not confirmed come again; PowerState shows it
  Connection,  // its connection is made anew: the same for the lines, its power stays
  Answers      // it drops answers it had not sent: what waited for them may print again
};

struct FaultRow {
  const char* name;
  std::vector<const char*> transports;  // the rigs it applies to; empty: every rig
  std::vector<const char*> before;      // set before the lines are queued
  std::vector<Step> fault;              // once kFaultAfterLines were printed
  std::vector<const char*> after;       // once every line completed
  Loss loss;
  // At most this many Error events: one per fault, none where the printer only reads slowly,
  // none where the printer's interface reconnects by itself or a stray block is checked.
  int maxErrors;
  // After a power loss the application answers once PowerState told it the printer is back;
  // false: as soon as the printer is on again, which may meet it not yet back (one more Error).
  bool awaitsPowerState = true;
};

const FaultRow kRows[] = {
    {"cover_open",
     {},
     {},
     {{"set cover open", 0}, {"", 800}, {"set cover closed", 0}},
     {},
     Loss::None,
     1},
    {"paper_end",
     {},
     {},
     {{"set paper end", 0}, {"", 800}, {"set paper ok", 0}},
     {},
     Loss::None,
     1},
    {"power_off",
     {},
     {},
     {{"set power off", 0}, {"", 2500}, {"set power on", 0}},
     {},
     Loss::Power,
     1},
    {"power_off_answered_at_once",
     {},
     {},
     {{"set power off", 0}, {"", 2500}, {"set power on", 0}},
     {},
     Loss::Power,
     2,
     false},
    {"stall", {}, {}, {{"set stall on", 0}, {"", 3000}, {"set stall off", 0}}, {}, Loss::None, 1},
    {"garbage",
     {},
     {},
     {{"inject A55A00FF7E130D0A21", 0},
      {"", 150},
      {"inject 0D0D7E7E00", 0},
      {"", 150},
      {"inject FFFEFD5A5A", 0},
      {"", 150},
      {"inject 2122232425262728", 0}},
     {},
     Loss::None,
     1},
    // The printer reads at 38400 baud while the port sends at 115200.
    {"slow_line", {}, {"set baud 38400"}, {}, {"set baud 0"}, Loss::None, 0},
    // One well-formed cover-open block while the printer is healthy.
    {"stray_block", {}, {}, {{"inject 38000000", 0}}, {}, Loss::None, 1},
    // The same block three times over: each is checked and none is an Error.
    {"stray_block_repeated",
     {},
     {},
     {{"inject 38000000", 0}, {"", 300}, {"inject 38000000", 0}, {"", 300}, {"inject 38000000", 0}},
     {},
     Loss::None,
     0},
    // The printer keeps its link and goes silent: it reads nothing and answers nothing, and the
    // answers it had not sent yet are gone. An answer that skips one the port waits for is all
    // the port sees of a printer that dropped output, so it may write the window again: one
    // Error for that, one where the line sees the silence first (a USB write out of time).
    {"silent",
     {},
     {},
     {{"set blackhole on", 0}, {"", 3500}, {"set blackhole off", 0}},
     {},
     Loss::Answers,
     2},
    // The printer's interface ends the connection and keeps its power and what it had received,
    // half a line or half a command: the port connects again at once.
    {"drop_fin", {"tcp"}, {}, {{"drop fin", 0}}, {}, Loss::Connection, 1},
    {"drop_rst", {"tcp"}, {}, {{"drop rst", 0}}, {}, Loss::Connection, 1},
    // The printer's process dies and starts again 1.5 s later, with nothing of what it had. A
    // retry before the status thread connected again (every 3 s) meets the printer still gone.
    {"killed",
     {"tcp"},
     {},
     {{"kill", 0}, {"", 1500}, {"set power on", 0}},
     {},
     Loss::Connection,
     2},
    // The USB printer is unplugged for 1.5 s and plugged in again; it keeps its power.
    {"unplug",
     {"usb"},
     {},
     {{"set plug off", 0}, {"", 1500}, {"set plug on", 0}},
     {},
     Loss::Connection,
     1},
    // The parallel cable is pulled for 2.5 s and put back; the printer keeps its power.
    {"cable_pulled",
     {"lpt"},
     {},
     {{"set plug off", 0}, {"", 2500}, {"set plug on", 0}},
     {},
     Loss::Connection,
     1},
};

bool AppliesToRig(const FaultRow& row) {
  if (row.transports.empty()) return true;
  for (const char* t : row.transports)
    if (Rig().transport == t) return true;
  return false;
}

// Commands after which the printer is away until the matching one below.
bool StartsOutage(const std::string& c) {
  return c == "set power off" || c == "set plug off" || c == "kill" || c == "set blackhole on";
}
bool EndsOutage(const std::string& c) {
  return c == "set power on" || c == "set plug on" || c == "set blackhole off";
}

std::string LineText(const char* row, int i) {
  char head[32];
  std::snprintf(head, sizeof head, "%s %03d ", row, i);
  std::string s = head;
  while (s.size() < static_cast<size_t>(kLineLength))
    s += static_cast<char>('a' + (s.size() + i) % 26);
  return s;
}

bool Healthy(escpos::sim::SimControl& sim) {
  const std::string s = sim.Value("get state");
  return s.find("power=on") != std::string::npos && s.find("cover=closed") != std::string::npos &&
         s.find("paper=ok") != std::string::npos && s.find("stall=off") != std::string::npos;
}

struct Cell {
  FaultRow row;
  long response;  // 11 retry, 12 clear, 13 continue
};

void PrintTo(const Cell& cell, std::ostream* os) { *os << cell.row.name << " " << cell.response; }

std::vector<Cell> Cells() {
  std::vector<Cell> cells;
  for (const FaultRow& row : kRows)
    for (long response : {11L, 12L, 13L}) cells.push_back({row, response});
  return cells;
}

class FaultMatrix : public SimPrinterE2E, public ::testing::WithParamInterface<Cell> {
 protected:
  FaultMatrix() : SimPrinterE2E("FaultMatrixE2E") {}

  void SetUp() override {
    SimPrinterE2E::SetUp();
    if (HasFatalFailure()) return;
    SimDo({"set stall off", "set blackhole off", "set baud 0", "set cover closed", "set paper ok",
           "set power on", "set split 0", "set prefix none", "set model thermal", "clear"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(ERROR_SUCCESS, WriteEntry(RigValues("ThermalReceipt")));
  }
};

TEST_P(FaultMatrix, LinesReachThePrinterInOrderAndCompleteOnlyOncePrinted) {
  const FaultRow& row = GetParam().row;
  const long response = GetParam().response;
  const bool retry = response == 11;
  if (!AppliesToRig(row))
    GTEST_SKIP() << row.name << " is not a fault of the " << Rig().transport << " line";
  const bool powerLoss = row.loss == Loss::Power;
  const bool mayReprint = row.loss != Loss::None;
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnableObject(co);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitForStatusTail(co, {26})) << "the ready printer's first report";
  co.SetPropertyNumber(kAsyncMode, 1);
  co.sink().SetErrorResponse(response);
  // When the application first saw PowerState 2004, and how many lines had completed by then.
  ULONGLONG powerOffSeen = 0;
  size_t completeWhenSeen = 0;
  const auto watchPower = [&]() {
    if (!powerLoss || powerOffSeen != 0) return;
    if (co.GetPropertyNumber(kPowerState) != 2004) return;
    powerOffSeen = GetTickCount64();
    completeWhenSeen = OfKind(co.sink().Events(), SinkEventKind::OutputComplete).size();
  };
  // The printer is switched off (or off the bus, which the simulator's state does not show).
  std::atomic<bool> switchedOff{false};
  // After a power loss the application waits for the library's word that the printer is back
  // (PowerState 2004, then 2001): a retry before that may meet a connection not yet made again,
  // which is one more Error (an Ethernet printer's status thread connects every 3 s). A parallel
  // printer's power watch may never tell an outage under retries.
  const bool powerTold = powerLoss && row.awaitsPowerState && Rig().transport != "lpt";
  const auto toldBack = [&]() {
    return !powerTold || (powerOffSeen != 0 && co.GetPropertyNumber(kPowerState) == 2001);
  };
  // The application answers once the operator has mended the printer; it watches the printer's
  // state meanwhile.
  co.sink().SetBeforeErrorAnswer([&]() {
    const ULONGLONG end = GetTickCount64() + 20000;
    while ((switchedOff || !Healthy(g_sim) || !toldBack()) && GetTickCount64() < end) {
      watchPower();
      Sleep(20);
    }
  });
  SimDo({"clear"});
  for (const char* c : row.before) ASSERT_TRUE(g_sim.Do(c)) << c;
  co.sink().ClearEvents();

  // The fault, on a thread and a control connection of its own; when the printer went off.
  escpos::sim::SimControl faults;
  ASSERT_TRUE(faults.Connect());
  std::atomic<ULONGLONG> powerOffAt{0};
  std::atomic<bool> faultDone{row.fault.empty()};
  std::atomic<int> stepsRefused{0};  // a fault the simulator did not make is no test of it
  std::thread faulter([&]() {
    if (row.fault.empty()) return;
    if (!faults.Do("wait lines " + std::to_string(kFaultAfterLines) + " 20000")) ++stepsRefused;
    for (const Step& s : row.fault) {
      if (s.command[0] == '\0') {
        Sleep(s.pauseMs);
        continue;
      }
      // Power goes off and on as the transport's printer does it (a USB printer leaves the bus).
      const std::string command = s.command;
      if (StartsOutage(command)) switchedOff = true;
      if (command == "set power off") {
        powerOffAt = GetTickCount64();
        for (const std::string& c : Rig().powerOff)
          if (!faults.Do(c)) ++stepsRefused;
      } else if (command == "set power on") {
        for (const std::string& c : Rig().powerOn)
          if (!faults.Do(c)) ++stepsRefused;
      } else if (!faults.Do(command)) {
        ++stepsRefused;
      }
      if (EndsOutage(command)) switchedOff = false;
    }
    faultDone = true;
  });

  const long firstId = co.GetPropertyNumber(kOutputId) + 1;
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    lines.push_back(LineText(row.name, i));
    long result = PrintLine(co, lines.back() + "\n");
    // A library that takes nothing while the printer is gone refuses the line (107) when the
    // outage comes before the queue is full (a loaded machine queues slower than the printer
    // prints): the application queues it again once the printer is back, as a POS one would.
    if (result == 107 && mayReprint && Rig().library->outputNeedsPower) {
      const ULONGLONG until = GetTickCount64() + 20000;
      while ((switchedOff || co.GetPropertyNumber(kPowerState) != 2001) &&
             GetTickCount64() < until) {
        watchPower();
        Sleep(20);
      }
      result = PrintLine(co, lines.back() + "\n");
    }
    ASSERT_EQ(0, result) << "line " << i;
  }

  // Until every line completed (under retry) or the last one did (the others may be given up):
  // no OutputComplete may come for a line the printer has not printed.
  const long lastId = firstId + kLines - 1;
  const auto lineOf = [&](long id) { return lines[static_cast<size_t>(id - firstId)]; };
  std::string completedAhead;
  const ULONGLONG end = GetTickCount64() + kRowLimitMs;
  std::vector<long> ids;
  while (GetTickCount64() < end) {
    co.sink().WaitUntil([](const std::vector<SinkEvent>&) { return false; }, 50);
    watchPower();
    // The events first: a line reported complete by then was printed by then.
    ids = OfKind(co.sink().Events(), SinkEventKind::OutputComplete);
    const std::vector<std::string> printed = g_sim.Send("get printed").data;
    const std::set<std::string> printedSet(printed.begin(), printed.end());
    for (long id : ids) {
      if (completedAhead.empty() && (id < firstId || id > lastId || !printedSet.count(lineOf(id))))
        completedAhead = "OutputID " + std::to_string(id) + " with " +
                         std::to_string(printed.size()) + " lines printed";
    }
    const bool settled = retry ? ids.size() >= static_cast<size_t>(kLines)
                               : std::find(ids.begin(), ids.end(), lastId) != ids.end();
    if (settled && faultDone) break;
  }
  faulter.join();
  EXPECT_EQ(0, stepsRefused.load()) << "fault steps the simulator did not carry out";
  co.sink().SetBeforeErrorAnswer(nullptr);
  for (const char* c : row.after) EXPECT_TRUE(g_sim.Do(c)) << c;
  EXPECT_TRUE(completedAhead.empty())
      << "reported complete before it was printed: " << completedAhead;
  const std::vector<SinkEvent> events = co.sink().Events();
  ids = OfKind(events, SinkEventKind::OutputComplete);
  std::vector<long> sortedIds = ids;
  std::sort(sortedIds.begin(), sortedIds.end());
  EXPECT_EQ(sortedIds.end(), std::adjacent_find(sortedIds.begin(), sortedIds.end()))
      << "an OutputComplete came twice";
  if (retry) {
    ASSERT_EQ(static_cast<size_t>(kLines), ids.size()) << "not every line completed";
  } else {
    ASSERT_NE(ids.end(), std::find(ids.begin(), ids.end(), lastId))
        << "the output after the given-up lines did not go on";
  }

  // What the printer printed: lines in order of their first printing, none glued to a fragment
  // of another. Under retry every line, and after a power loss, a new connection or lost
  // answers a bounded run printed again; under clear and continue nothing twice, and the lines
  // given up (not completed) a bounded run per Error.
  std::vector<std::string> printed;
  const ULONGLONG printedBy = GetTickCount64() + 5000;
  do {
    printed = g_sim.Send("get printed").data;
  } while (retry && printed.size() < lines.size() && GetTickCount64() < printedBy &&
           (Sleep(50), true));
  std::vector<int> timesPrinted(lines.size(), 0);
  int newest = -1;
  for (const std::string& p : printed) {
    const auto at = std::find(lines.begin(), lines.end(), p);
    ASSERT_NE(at, lines.end()) << "not a line queued (a glued line?): " << p;
    const int index = static_cast<int>(at - lines.begin());
    if (timesPrinted[static_cast<size_t>(index)]++ == 0) {
      EXPECT_GT(index, newest) << "printed out of order: " << p;
      newest = std::max(newest, index);
    }
  }
  size_t twice = 0, never = 0;
  for (int n : timesPrinted) {
    EXPECT_LE(n, 2);
    if (n > 1) ++twice;
    if (n == 0) ++never;
  }
  std::vector<const SinkEvent*> errors;
  for (const SinkEvent& e : events)
    if (e.kind == SinkEventKind::Error) errors.push_back(&e);
  if (retry) {
    EXPECT_EQ(0u, never) << "lines lost";
    EXPECT_LE(twice, row.loss == Loss::None ? 0 : kReprintBound) << "lines printed again";
  } else {
    EXPECT_EQ(0u, twice) << "lines printed again";
    // What an Error gives up: what waited for an answer (the window) and the group in progress.
    EXPECT_LE(static_cast<size_t>(kLines) - ids.size(), (kReprintBound + 1) * errors.size())
        << "lines given up";
  }

  {
    // Each Error with the OutputComplete count and the StatusUpdates before it: which fault
    // raised the one too many.
    std::string seen;
    size_t completeSoFar = 0;
    std::vector<long> statusSoFar;
    for (const SinkEvent& e : events) {
      if (e.kind == SinkEventKind::OutputComplete) ++completeSoFar;
      if (e.kind == SinkEventKind::StatusUpdate) statusSoFar.push_back(e.value);
      if (e.kind != SinkEventKind::Error) continue;
      seen += " [" + std::to_string(e.resultCode) + "/" + std::to_string(e.resultCodeExtended) +
              " after " + std::to_string(completeSoFar) + " complete, status";
      for (long v : statusSoFar) seen += " " + std::to_string(v);
      seen += "]";
      statusSoFar.clear();
    }
    EXPECT_LE(errors.size(), static_cast<size_t>(row.maxErrors)) << "Errors:" << seen;
  }

  // A parallel printer that stops taking data in the middle of output is an Error at once; the
  // power watch tells it off only after two failed writes while it is quiet, which an outage of
  // 2.5 s under retries may never give.
  if (powerLoss && Rig().transport != "lpt") {
    // PowerState shows the outage while the lines still wait; the StatusUpdate events follow in
    // order (the application holds its Error event meanwhile). How soon it shows is a speed
    // figure of the benchmarks, not a check here: on a loaded machine the Error that lets the
    // application look may come late.
    ASSERT_GT(powerOffAt.load(), 0u);
    ASSERT_NE(powerOffSeen, 0u) << "PowerState never read 2004";
    EXPECT_LT(completeWhenSeen, static_cast<size_t>(kLines)) << "the queue was empty by then";
    // The StatusUpdate 2001 follows PowerState: it may come after the last line completed.
    co.sink().WaitUntil(
        [](const std::vector<SinkEvent>& e) {
          const std::vector<long> s = StatusSequence(e);
          const auto off = std::find(s.begin(), s.end(), 2004);
          return off != s.end() && std::find(off, s.end(), 2001) != s.end();
        },
        kEventWaitMs);
    const std::vector<long> status = StatusSequence(co.sink().Events());
    const auto off = std::find(status.begin(), status.end(), 2004);
    ASSERT_NE(off, status.end()) << "no StatusUpdate 2004";
    EXPECT_NE(std::find(off, status.end(), 2001), status.end()) << "no StatusUpdate 2001 after it";
    EXPECT_EQ(2001, co.GetPropertyNumber(kPowerState));
  }
  if (std::string(row.name).rfind("stray_block", 0) == 0) {
    // The false cover-open is right again within a second of the last block.
    co.sink().WaitUntil(
        [](const std::vector<SinkEvent>& e) {
          const std::vector<long> s = OfKind(e, SinkEventKind::StatusUpdate);
          const auto open = std::find(s.begin(), s.end(), 11);
          return open == s.end() || std::find(open, s.end(), 12) != s.end();
        },
        3000);
    ULONGLONG first = 0, cleared = 0;
    for (const SinkEvent& e : co.sink().Events()) {
      const bool falseSign = e.kind == SinkEventKind::Error ||
                             (e.kind == SinkEventKind::StatusUpdate && e.value == 11);
      if (falseSign && first == 0) first = e.tick;
      if (e.kind == SinkEventKind::StatusUpdate && e.value == 12 && first != 0 && cleared == 0)
        cleared = e.tick;
    }
    if (first != 0) {
      if (cleared == 0) cleared = first;  // it never reached the CoverOpen property
      // Blocks repeated: each is right again within a second of its coming.
      ULONGLONG span = 0;
      for (const Step& step : row.fault) span += step.pauseMs;
      EXPECT_LE(cleared - first, 1000u + span);
    }
    EXPECT_EQ(0, co.GetPropertyNumber(kCoverOpen));
  }
  co.sink().ClearErrorResponse();
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(Cells()),
                         [](const ::testing::TestParamInfo<Cell>& info) {
                           const long r = info.param.response;
                           return std::string(info.param.row.name) + (r == 11   ? "_retry"
                                                                      : r == 12 ? "_clear"
                                                                                : "_continue");
                         });

}  // namespace
