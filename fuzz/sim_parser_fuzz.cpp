// Fuzz target: arbitrary bytes, cut into arbitrary chunks, into the simulated printer. Every
// byte must end up in exactly one decoded command or in the unfinished one, and nothing may
// crash or overrun whatever the lengths in the headers claim.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/control_interpreter.h"
#include "sim/printer_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace escpos::sim;
  if (size == 0) return 0;
  PrinterCore core(data[0] & 1 ? Model::Impact : Model::Thermal);
  core.SetScanRealTime((data[0] & 2) != 0);
  ControlInterpreter control(core, nullptr);
  const size_t chunk = 1 + data[0] % 17;
  uint64_t now = 0;
  for (size_t at = 1; at < size; at += chunk) {
    const size_t n = chunk < size - at ? chunk : size - at;
    core.Receive(data + at, n, now);
    now += 3;
    if (data[at] == 0x7F) core.SetCoverOpen(!core.State().coverOpen, now);
    core.TakeDueOutput(now);
  }
  size_t recorded = 0;
  for (const auto& c : core.Commands()) {
    if (c.bytes.empty()) __builtin_trap();
    recorded += c.bytes.size();
  }
  if (recorded + core.PendingBytes() != size - 1) __builtin_trap();
  // The control channel's reports of what was received, for one input in four: they only
  // format what the checks above already covered.
  if ((data[0] & 0x0C) == 0) {
    control.Execute("get commands", now);
    control.Execute("get printed", now);
  }
  return 0;
}
