/*
 * Shared helpers for the suites that run against the simulated printer. They keep one control
 * channel per process, and they read back and filter the commands the simulator decoded, with idle
 * NUL probes kept apart from output's own NULs. The fixtures check COM and the rig, connect the
 * simulator once, and register the rig's library. They then give POSPrinter tests their device
 * entry and the open, claim and enable sequence.
 */
#include "tests/support/sim_e2e.h"

#include <algorithm>

#include "tests/output-barcode/hex.h"

namespace testco {

// A function-local static, built on first use and shared by every test of the process, so a
// connection made in one test's SetUp stays for the next.
escpos::sim::SimControl& Sim() {
  static escpos::sim::SimControl sim;
  return sim;
}

std::vector<long> StatusData(const std::vector<SinkEvent>& events) {
  std::vector<long> out;
  for (const SinkEvent& e : events)
    if (e.kind == SinkEventKind::StatusUpdate) out.push_back(e.value);
  return out;
}

// Only adjacent repeats go: 12,12,24,12 gives 12,24,12.
std::vector<long> StatusSequence(const std::vector<SinkEvent>& events) {
  std::vector<long> seq;
  for (const SinkEvent& e : events)
    if (e.kind == SinkEventKind::StatusUpdate && (seq.empty() || seq.back() != e.value))
      seq.push_back(e.value);
  return seq;
}

// A NUL counts as a probe only when the rig's library sends idle probes; otherwise it is always
// data.
bool IsIdleProbe(const std::string& commandName) {
  return commandName == "NUL" && RigBehaviour().idleNulProbes;
}

std::vector<ReceivedCommand> ReceivedCommands(
    escpos::sim::SimControl& sim, const std::function<bool(const std::string& name)>& background,
    unsigned timeoutMs) {
  std::vector<ReceivedCommand> commands;
  for (const std::string& line : sim.Send("get commands", timeoutMs).data) {
    // Lines without ": " are skipped. The name runs to the first ": " and the hex bytes follow the
    // last one.
    const size_t colon = line.rfind(": ");
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, line.find(": "));
    if (background(name)) continue;
    const std::vector<uint8_t> command = hexBytes(line.substr(colon + 2));
    commands.push_back({std::move(name), std::string(command.begin(), command.end())});
  }
  return commands;
}

std::string ReceivedCommandBytes(escpos::sim::SimControl& sim,
                                 const std::function<bool(const std::string& name)>& background,
                                 unsigned timeoutMs) {
  std::string bytes;
  for (const ReceivedCommand& c : ReceivedCommands(sim, background, timeoutMs)) bytes += c.bytes;
  return bytes;
}

std::string BytesOfWrites(const std::vector<ReceivedCommand>& commands,
                          const std::vector<std::string>& writes) {
  std::string expected;
  // Offsets in the expected text where no write is in progress: 0, and the end of each write.
  std::vector<size_t> boundaries{0};
  for (const std::string& w : writes) {
    expected += w;
    boundaries.push_back(expected.size());
  }
  const auto loneNul = [](const ReceivedCommand& c) {
    return IsIdleProbe(c.name) && c.bytes == std::string(1, '\0');
  };
  std::string bytes;
  for (size_t i = 0; i < commands.size();) {
    const bool between =
        std::find(boundaries.begin(), boundaries.end(), bytes.size()) != boundaries.end();
    if (!between || !loneNul(commands[i])) {
      bytes += commands[i++].bytes;
      continue;
    }
    // Example: writes {"\0A"} give boundaries {0,2}, and commands NUL, NUL, "A" reach this point
    // at offset 0. That gives run 2 and own 1, so one NUL is kept as data, one is dropped as a
    // probe, and the result is "\0A".
    size_t run = 0;
    while (i + run < commands.size() && loneNul(commands[i + run])) ++run;
    size_t own = 0;
    while (bytes.size() + own < expected.size() && expected[bytes.size() + own] == '\0') ++own;
    bytes.append(std::min(run, own), '\0');
    i += run;
  }
  return bytes;
}

void SimE2E::SetUp() {
  ASSERT_TRUE(SUCCEEDED(com_.hr()));
  ASSERT_NE(nullptr, Rig().library) << "run through tests/support/run_sim_e2e.sh";
  ASSERT_FALSE(Rig().port.empty()) << "run through tests/support/run_sim_e2e.sh";
  // Connects only on the first test; later tests reuse the static channel.
  if (!Sim().Connected()) {
    ASSERT_TRUE(Sim().Connect()) << "no simulated printer";
  }
}

bool SwitchPrinter(bool on) {
  // Runs the rig's power commands in order and stops at the first the simulator refuses.
  for (const std::string& c : on ? Rig().powerOn : Rig().powerOff)
    if (!Sim().Do(c)) return false;
  return true;
}

bool SimDoThroughRig(const std::string& line) {
  if (line == "set power off") return SwitchPrinter(false);
  if (line == "set power on") return SwitchPrinter(true);
  return Sim().Do(line);
}

void SimE2E::SimDo(std::initializer_list<const char*> lines) {
  for (const char* line : lines) ASSERT_TRUE(SimDoThroughRig(line)) << line;
}

SimPrinterE2E::SimPrinterE2E(const std::string& stem)
    : alias_(RunName(stem + ".")),
      physical_(RunName(stem + ".Device.")),
      entry_("POSPrinter", alias_, physical_) {}

void SimPrinterE2E::SetUp() {
  SimE2E::SetUp();
  // An ASSERT failing in the base SetUp returns only from it, so this check keeps the library from
  // being registered without COM or a rig.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RegisterRigLibrary());
}

LONG SimPrinterE2E::WriteEntry(const std::vector<RegistryValue>& values) {
  return entry_.Write(Rig().library->printerProgId, values);
}

void SimPrinterE2E::OpenClaimEnableObject(ControlObject& co) {
  ASSERT_EQ(kOposSuccess, co.Open(alias_).result);
  ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  // The enable; the header's ResultCode after it is then read and must be 0.
  co.SetPropertyNumber(3, 1);
  ASSERT_EQ(0, co.GetPropertyNumber(6));
}

// Compares against the end of all StatusUpdate data, repeats included: data 12,24,12 match tail
// {24,12} but not {12,24}.
bool SimPrinterE2E::WaitForStatusTail(ControlObject& co, const std::vector<long>& tail, DWORD ms) {
  return co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& events) {
        const std::vector<long> seen = StatusData(events);
        return seen.size() >= tail.size() &&
               std::equal(tail.begin(), tail.end(), seen.end() - tail.size());
      },
      ms);
}

}  // namespace testco
