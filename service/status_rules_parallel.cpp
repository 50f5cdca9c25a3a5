/*
 * Parallel status rules: the shared StatusMemory plus powerFault_, a fourth memory for whether the
 * printer takes data, with the same 1/0/-1 meaning. Poll works from the port code alone and never
 * reads the power-off flag. ParallelEffectOf handles the offline and not-accepting codes itself
 * and passes every other code to EffectOf.
 */
#include "service/status_rules_parallel.h"

namespace printer_core {

void ParallelStatusMonitor::OnClaim() {
  std::lock_guard<std::mutex> lock(mutex_);
  memory_.Set(0);
  powerFault_ = 0;
}

void ParallelStatusMonitor::OnEnable() {
  std::lock_guard<std::mutex> lock(mutex_);
  memory_.Set(-1);
  powerFault_ = -1;
}

PollOutcome ParallelStatusMonitor::Poll(long s, bool, bool powerNotify) {
  std::lock_guard<std::mutex> lock(mutex_);
  PollOutcome out;
  if (s == kPortReady) {
    // The printer's taking of data is reported whatever PowerNotify says.
    if (powerFault_ != 1) {
      powerFault_ = 1;
      out.codes.push_back(STATUS_CHANGE_POWER_ON);
    }
    memory_.Ready(powerNotify, &out);
  } else if (s == kPortCoverOpen || s == kPortPaperEnd) {
    if (s == kPortCoverOpen) memory_.CoverOpened(&out);
    if (s == kPortPaperEnd && memory_.paper != 0) {
      // The cover memory is set good without an event of its own: paper end reports only 8.
      memory_.paper = 0;
      memory_.cover = 1;
      out.codes.push_back(STATUS_CHANGE_REC_EMPTY);
    }
    // A printer stopped by its cover or its paper is offline.
    if (powerNotify && memory_.power != 0) {
      memory_.power = 0;
      out.codes.push_back(STATUS_CHANGE_POWER_OFF);
    }
  } else if (s == kPortNotAccepting) {
    // Without PowerNotify a not-accepting poll changes no memory, pushes no code and leaves
    // downloaded images alone.
    if (powerNotify && powerFault_ != 0) {
      powerFault_ = 0;
      out.codes.push_back(STATUS_CHANGE_NOT_ACCEPTING);
    }
  } else {
    // Every other code, kPortOffline included, only clears the downloaded images.
    out.clearDownloaded = true;
  }
  return out;
}

StatusEffect ParallelEffectOf(long changeCode) {
  StatusEffect e;
  switch (changeCode) {
    case STATUS_CHANGE_POWER_OFF:
      e.known = true;
      // Here POWER_OFF means offline with a fatal ErrorLevel and an empty error text, unlike
      // EffectOf's recoverable power-off.
      e.PowerState = OPOS_PS_OFFLINE;
      e.ErrorLevel = PTR_EL_FATAL;
      e.errorText = ErrorText::None;
      e.StatusUpdateData = OPOS_SUE_POWER_OFFLINE;
      return e;
    case STATUS_CHANGE_NOT_ACCEPTING:
      e.known = true;
      e.PowerState = OPOS_PS_OFF_OFFLINE;
      e.errorLevelKept = true;
      e.errorText = ErrorText::Unrecoverable;
      e.StatusUpdateData = OPOS_SUE_POWER_OFF_OFFLINE;
      return e;
    default: return EffectOf(changeCode);
  }
}

PrinterStatusAnswer ParallelGetPrinterStatus(long station, long portStatus) {
  PrinterStatusAnswer answer;
  // The power-off flag plays no part, so powerState stays empty and PowerState is untouched.
  answer.result = station == PTR_S_RECEIPT ? portStatus : static_cast<long>(OPOS_E_ILLEGAL);
  return answer;
}

}  // namespace printer_core
