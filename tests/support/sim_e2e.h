#pragma once
// What the suites against the simulated printer start with: COM, the run's rig and the simulator's
// control channel; for the POSPrinter suites also the rig's library registered, a device entry
// under the run's own names, and opening, claiming and enabling the object. Run through
// tests/support/run_sim_e2e.sh.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/sim_control.h"
#include "tests/support/control_object.h"
#include "tests/support/e2e_rig.h"
#include "tests/support/opos_registry.h"

namespace testco {

// This run's simulated printer; SimE2E connects it.
escpos::sim::SimControl& Sim();

// Switches this run's printer off or on, as its transport sees that (E2ERig::powerOff).
bool SwitchPrinter(bool on);
// `line` for the simulator, "set power off" and "set power on" done through SwitchPrinter.
bool SimDoThroughRig(const std::string& line);

// The StatusUpdate data among `events`, in order.
std::vector<long> StatusData(const std::vector<SinkEvent>& events);
// The same with repeats of one value removed: a state may be reported twice.
std::vector<long> StatusSequence(const std::vector<SinkEvent>& events);

// A command of the port's own between outputs that a byte-exact check leaves out, as it leaves
// out the status requests: the idle NUL probe of a library that sends one ("NUL").
bool IsIdleProbe(const std::string& commandName);

// The bytes of the commands the printer decoded since the last "clear", leaving out those whose
// name `background` accepts (the status requests of the object's own threads). "NAME: 1B 40"
// lines as the simulator's "get commands" gives them.
std::string ReceivedCommandBytes(escpos::sim::SimControl& sim,
                                 const std::function<bool(const std::string& name)>& background,
                                 unsigned timeoutMs = 10000);

// One command the printer decoded, as the simulator's "get commands" gives it.
struct ReceivedCommand {
  std::string name;
  std::string bytes;
};
// The commands since the last "clear", leaving out those whose name `background` accepts; the
// idle NUL probes are kept.
std::vector<ReceivedCommand> ReceivedCommands(
    escpos::sim::SimControl& sim, const std::function<bool(const std::string& name)>& background,
    unsigned timeoutMs = 10000);
// The bytes of `commands` read as the writes `writes` (in order, the last perhaps not all there
// yet), for output that holds NUL bytes of its own. The port writes each whole, so a lone NUL is
// an idle probe only where no write is going on (before the first, between two, after the last),
// and there only beyond the NULs that the next writes begin with; anywhere else it is data.
std::string BytesOfWrites(const std::vector<ReceivedCommand>& commands,
                          const std::vector<std::string>& writes);

class SimE2E : public ::testing::Test {
 protected:
  // COM, a rig, a printer to talk to.
  void SetUp() override;
  // Sets the simulator's states, e.g. {"set cover closed", "clear"} (through SimDoThroughRig).
  void SimDo(std::initializer_list<const char*> lines);

  ComApartment com_;
};

class SimPrinterE2E : public SimE2E {
 protected:
  // The device entry: the alias `stem` "." and the device key `stem` ".Device.", each followed by
  // the run's port.
  explicit SimPrinterE2E(const std::string& stem);

  // SimE2E's, and the rig's library registered.
  void SetUp() override;
  // Writes the device entry under the rig's printer ProgID (read by the next open).
  LONG WriteEntry(const std::vector<RegistryValue>& values);
  // Open through the alias, claim, enable, with ResultCode 0 after the enable.
  void OpenClaimEnableObject(ControlObject& co);
  // Pumps messages until the StatusUpdate data seen so far end with `tail`.
  bool WaitForStatusTail(ControlObject& co, const std::vector<long>& tail, DWORD ms = 5000);

  const std::string alias_, physical_;
  DeviceEntryFixture entry_;
};

}  // namespace testco
