// The printer's output methods driven through the test control object against the simulated
// printer (run by tests/support/run_sim_e2e.sh). What the printer received is
// read back from the simulator's command record, without the status requests that the object's
// own threads send meanwhile.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "sim/sim_control.h"
#include "tests/output-text/byte_text.h"
#include "tests/support/control_object.h"
#include "tests/support/opos_registry.h"
#include "tests/support/sim_e2e.h"

namespace text_e2e {

// Property indexes the tests use.
enum : long {
  kResultCode = 6,
  kResultCodeExtended = 7,
  kBinaryConversion = 11,
  kAsyncMode = 8001,
  kCharacterSet = 8002,
  kMapMode = 8013,
  kRecLineChars = 8016,
  kRecLineHeight = 8017,
  kRecLineSpacing = 8018,
  kRecLineWidth = 8020,
  kPageModeHorizontalPosition = 8047,
  kPageModePrintDirection = 8048,
  kPageModeStation = 8049,
  kPageModeVerticalPosition = 8050,
  kPageModePrintArea = 1008012,
};

// The registry values that shape the output; the rest are the rig's connection values.
struct PrinterConfig {
  std::string deviceName = "ThermalReceipt";
  long drawerOpen = 0;  // stored explicitly: a missing value reads as 1024 (pulse with every cut)
  long cutMethod = 0;
  long topLogo = 0;
  long topLogoAlign = 0;
  long fontType = 0;
};

// The reset string after every translated line feed (font A, left, nothing emphasised).
constexpr char kResetA[] = "1B 45 30 1B 2D 30 1B 21 46 1D 42 30 1B 61 30";

class TextE2E : public testco::SimPrinterE2E {
 protected:
  void SetUp() override;

  // Writes the device entry for `config` (read by the next open).
  void Configure(const PrinterConfig& config);
  // Open, claim, enable; then the simulator forgets what the claim and enable sent.
  void OpenClaimEnable(testco::ControlObject& co);

  // The bytes the printer received since the last Forget(), status requests left out.
  std::string Received();
  void Forget();
  // The same for output that reaches the printer as the writes `writes`, NUL bytes of its own
  // among them: the port's idle NUL probes are told from them by where they fall.
  std::string ReceivedAsWrites(const std::vector<std::string>& writes);
  // Waits (bounded) until the printer has received exactly `expected` since the last Forget(),
  // read as the writes `writes` where they are given (ReceivedAsWrites), else by Received().
  // Returns what it had received when the wait ended, for the failure message.
  std::string WaitFor(const std::string& expected, const std::vector<std::string>& writes = {});
  // Sends a marker that the printer is known to receive, waits for `expected` followed by it,
  // and forgets: so "nothing was sent" is seen, not assumed.
  void ExpectExactly(testco::ControlObject& co, const std::string& expected);
  // ExpectExactly for output that the port writes at once, as one write, and that may hold lone
  // NUL bytes of its own.
  void ExpectOneWrite(testco::ControlObject& co, const std::string& expected);

  bool impact_ = false;  // the configured printer is an impact printer
  TextE2E();
};

using testco::Sim;

using escpos_test::Bytes;
using escpos_test::Hex;

// Call helpers.
long Call(testco::ControlObject& co, const char* method,
          const std::vector<testco::DispatchArg>& args);
testco::DispatchArg L(long value);
testco::DispatchArg S(const std::string& text);

}  // namespace text_e2e
