// How the printer status seen at each poll becomes internal status-change codes, and how each
// code becomes property values and a StatusUpdate event. Pure logic: the worker threads hold a
// StatusMonitor, feed it the port's answers and hand its codes on in the order given.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "runtime/opos_codes.h"
#include "service/printer_settings.h"

namespace printer_core {

// What the port's GetStatus answers for the printer side.
constexpr long kPortReady = 0;
constexpr long kPortCoverOpen = OPOS_EPTR_COVER_OPEN;
constexpr long kPortPaperEnd = OPOS_EPTR_REC_EMPTY;
constexpr long kPortPowerOff = EXT_PRINTER_POWER_OFF;

// ErrorString holds one of four fixed texts. Threads store the index (a plain integer that can
// be written atomically) and the property read turns it into text.
enum class ErrorText { None = 0, CoverOpen, PaperEmpty, PowerOff, Unrecoverable };
const char* ErrorTextString(ErrorText text);

// What one poll produced: codes in the order they must be handled, and the side effects the
// poll itself carries out.
struct PollOutcome {
  std::vector<long> codes;
  std::optional<long> powerState;  // PowerState written directly by the poll
  bool clearDownloaded = false;    // the printer may have lost its stored images
};

// The last reported cover, paper and power states: 1 closed/present/on, 0 open/empty/off,
// -1 not yet determined (the next poll reports the state afresh). Both rule sets keep these
// and report a cover opening and a ready printer alike; the caller holds its own lock.
struct StatusMemory {
  int cover = 0;
  int paper = 0;
  int power = 0;

  void Set(int value) { cover = paper = power = value; }
  // The printer answers cover open before paper end, so paper is taken as present.
  void CoverOpened(PollOutcome* out);
  // A ready printer: power on (reported under PowerNotify only), cover closed, paper present,
  // each where the last report said otherwise, in that order.
  void Ready(bool powerNotify, PollOutcome* out);
};

// The flag rule set. The poll thread polls while the caller's thread claims and enables, so
// each call is atomic.
class StatusMonitor {
 public:
  void OnClaim();   // all three 0
  void OnEnable();  // all three -1 (on a change from disabled to enabled)

  // One poll: `portStatus` is the port's GetStatus, `powerOffFlag` its power-off flag.
  PollOutcome Poll(long portStatus, bool powerOffFlag, bool powerNotify);

 private:
  std::mutex mutex_;
  StatusMemory memory_;
};

// What the status handler does for one code. Unknown codes change nothing (known is false).
struct StatusEffect {
  bool known = false;
  std::optional<long> CoverOpen;
  std::optional<long> RecEmpty;
  std::optional<long> PowerState;
  long ErrorLevel = PTR_EL_NONE;
  bool errorLevelKept = false;  // ErrorLevel stays as it is
  ErrorText errorText = ErrorText::None;
  long StatusUpdateData = 0;
};

StatusEffect EffectOf(long changeCode);

// The status properties as the printer object holds them.
struct StatusProperties {
  long CoverOpen = 0;
  long RecEmpty = 0;
  long PowerState = OPOS_PS_UNKNOWN;
  long ErrorLevel = PTR_EL_NONE;
  ErrorText errorText = ErrorText::None;
};

void ApplyEffect(const StatusEffect& effect, StatusProperties* properties);

// The status check of the output paths: station 2 only (else 106, and the caller need not ask
// the port); with power reporting on, the power-off flag also decides PowerState and turns the
// answer into 2004.
struct PrinterStatusAnswer {
  long result = 0;
  std::optional<long> powerState;
};

PrinterStatusAnswer GetPrinterStatus(long station, long portStatus, bool powerOffFlag,
                                     bool powerNotify);

// What the interactive check's Start reports for a status other than 0: cover open, paper end
// and power off as extended results (the code as ResultCodeExtended); another code as 111 with
// an unrecoverable extended code, or, where the build's rules say so, as the result itself
// with ResultCodeExtended left as it is.
struct CheckHealthStartAnswer {
  long result = 0;
  std::optional<long> extended;
};
CheckHealthStartAnswer CheckHealthStartFault(long status, bool otherCodeAsItIs);

// The status rules a build names (build::Differences::StatusRules), the one place where they
// differ. These: status from the status thread's flags with the power-off flag beside them.
struct FlagStatusRules {
  using Monitor = StatusMonitor;
  static StatusEffect Effect(long changeCode) { return EffectOf(changeCode); }
  static PrinterStatusAnswer PrinterStatus(long station, long portStatus, bool powerOffFlag,
                                           bool powerNotify) {
    return GetPrinterStatus(station, portStatus, powerOffFlag, powerNotify);
  }
  static CheckHealthStartAnswer StartFault(long status) {
    return CheckHealthStartFault(status, false);
  }
};

}  // namespace printer_core
