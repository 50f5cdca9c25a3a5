// Status reporting of the parallel library: four status memories (cover, paper, power and the
// printer's taking of data), the port's codes 2002 (the printer stopped taking data) and 106
// (offline), and what each status-change code does. Pure logic, as status_rules.h.
#pragma once

#include <mutex>

#include "service/status_rules.h"

namespace printer_core {

// What the parallel port's GetStatus answers beside status_rules.h's codes.
constexpr long kPortNotAccepting = 2002;
constexpr long kPortOffline = OPOS_E_ILLEGAL;

// The four memories: 1 last reported good, 0 bad, -1 nothing reported since enabling.
class ParallelStatusMonitor {
 public:
  void OnClaim();   // all four 0
  void OnEnable();  // all four -1
  // One poll of the port's GetStatus. The power-off flag is not read: it reaches the printer
  // only as 2002.
  PollOutcome Poll(long portStatus, bool powerOffFlag, bool powerNotify);

 private:
  std::mutex mutex_;
  StatusMemory memory_;
  int powerFault_ = 0;
};

// EffectOf with the parallel library's 512 (offline, 2003) and 65536 (not taking data, 2004).
StatusEffect ParallelEffectOf(long changeCode);

// The output paths' status check: station 2 answers the port's code; PowerState is not touched.
PrinterStatusAnswer ParallelGetPrinterStatus(long station, long portStatus);

// The rules of a build whose status comes from the port's codes alone (status_rules.h,
// FlagStatusRules): a fourth status memory for a printer that stops taking data (port code
// 2002, StatusUpdate 2004) and 512 reporting it offline (2003); GetPrinterStatus answers the
// port's code and leaves PowerState; the interactive check's Start answers a code other than
// cover open and paper end as it is.
struct PortCodeStatusRules {
  using Monitor = ParallelStatusMonitor;
  static StatusEffect Effect(long changeCode) { return ParallelEffectOf(changeCode); }
  static PrinterStatusAnswer PrinterStatus(long station, long portStatus, bool, bool) {
    return ParallelGetPrinterStatus(station, portStatus);
  }
  static CheckHealthStartAnswer StartFault(long status) {
    return CheckHealthStartFault(status, true);
  }
};

}  // namespace printer_core
