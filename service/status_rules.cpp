/*
 * Turns each poll's port status into status-change codes by comparing it with the remembered
 * cover, paper and power states, then turns each code into property values. StatusMonitor::Poll
 * takes its lock and, under PowerNotify, lets the power-off flag override the port status.
 * StatusMemory then emits a code only where the remembered state differs, so a status repeated
 * poll after poll yields nothing. EffectOf and ApplyEffect map one code onto the properties, and
 * GetPrinterStatus and CheckHealthStartFault answer the output paths and the check's Start.
 */
#include "service/status_rules.h"

namespace printer_core {

const char* ErrorTextString(ErrorText text) {
  switch (text) {
    case ErrorText::CoverOpen: return kErrorStringCoverOpen;
    case ErrorText::PaperEmpty: return kErrorStringRecEmpty;
    case ErrorText::PowerOff: return kErrorStringPowerOff;
    case ErrorText::Unrecoverable: return kErrorStringUnrecoverable;
    case ErrorText::None: break;
  }
  // ErrorText::None, and any value outside the enum, give the empty text.
  return "";
}

void StatusMemory::CoverOpened(PollOutcome* out) {
  // An opening already reported gives no second code. Setting paper to 1 makes a later
  // kPortPaperEnd poll see paper != 0 and report REC_EMPTY once the cover closes.
  if (cover == 0) return;
  cover = 0;
  paper = 1;
  out->codes.push_back(STATUS_CHANGE_COVER_OPEN);
}

void StatusMemory::Ready(bool powerNotify, PollOutcome* out) {
  // Without PowerNotify the power memory is left alone, so turning PowerNotify on later still
  // reports POWER_ON at the next ready poll.
  if (powerNotify && power != 1) {
    power = 1;
    out->codes.push_back(STATUS_CHANGE_POWER_ON);
  }
  if (cover != 1) {
    cover = 1;
    out->codes.push_back(STATUS_CHANGE_COVER_OK);
  }
  if (paper != 1) {
    paper = 1;
    out->codes.push_back(STATUS_CHANGE_REC_PAPEROK);
  }
}

void StatusMonitor::OnClaim() {
  std::lock_guard<std::mutex> lock(mutex_);
  // After a claim all three are 0, so a cover-open poll gives no code, while a ready poll gives
  // COVER_OK, then REC_PAPEROK, with POWER_ON first under PowerNotify.
  memory_.Set(0);
}

void StatusMonitor::OnEnable() {
  std::lock_guard<std::mutex> lock(mutex_);
  // With -1 everywhere, every comparison differs, so the first poll after enabling reports
  // whatever it sees.
  memory_.Set(-1);
}

PollOutcome StatusMonitor::Poll(long portStatus, bool powerOffFlag, bool powerNotify) {
  std::lock_guard<std::mutex> lock(mutex_);
  PollOutcome out;
  long s = portStatus;
  // Under PowerNotify the flag wins. For example, port status 0 with the flag set becomes
  // kPortPowerOff and skips the ready branch.
  if (powerNotify) {
    if (powerOffFlag) {
      out.powerState = OPOS_PS_OFF_OFFLINE;
      s = kPortPowerOff;
    } else {
      out.powerState = OPOS_PS_ONLINE;
    }
  }
  if (s == kPortCoverOpen) {
    memory_.CoverOpened(&out);
  } else if (s == kPortPaperEnd) {
    // Both 1 and -1 count as "not yet reported empty" here, so each leads to REC_EMPTY.
    if (memory_.paper != 0) {
      // Paper end is only visible with the cover closed. A cover reported open must be
      // reported closed first, or the application never learns that it closed.
      if (memory_.cover == 0) out.codes.push_back(STATUS_CHANGE_COVER_OK);
      memory_.paper = 0;
      memory_.cover = 1;
      out.codes.push_back(STATUS_CHANGE_REC_EMPTY);
    }
  } else if (s != kPortReady) {
    // Power off or any other failure: the printer may have lost its stored images.
    out.clearDownloaded = true;
    // Downloaded images are cleared for any non-ready status, but POWER_OFF is only reported for
    // the exact power-off status under PowerNotify, and only once.
    if (powerNotify && s == kPortPowerOff && memory_.power != 0) {
      memory_.power = 0;
      out.codes.push_back(STATUS_CHANGE_POWER_OFF);
    }
  } else {
    memory_.Ready(powerNotify, &out);
  }
  return out;
}

StatusEffect EffectOf(long changeCode) {
  StatusEffect e;
  e.known = true;
  switch (changeCode) {
    case STATUS_CHANGE_COVER_OPEN:
      e.CoverOpen = 1;
      e.RecEmpty = 0;
      e.ErrorLevel = PTR_EL_RECOVERABLE;
      e.errorText = ErrorText::CoverOpen;
      e.StatusUpdateData = PTR_SUE_COVER_OPEN;
      break;
    case STATUS_CHANGE_REC_EMPTY:
      e.RecEmpty = 1;
      e.CoverOpen = 0;
      e.ErrorLevel = PTR_EL_RECOVERABLE;
      e.errorText = ErrorText::PaperEmpty;
      e.StatusUpdateData = PTR_SUE_REC_EMPTY;
      break;
    case STATUS_CHANGE_POWER_OFF:
      e.PowerState = OPOS_PS_OFF_OFFLINE;
      e.ErrorLevel = PTR_EL_RECOVERABLE;
      e.errorText = ErrorText::PowerOff;
      e.StatusUpdateData = OPOS_SUE_POWER_OFF_OFFLINE;
      break;
    case STATUS_CHANGE_REC_PAPEROK:
      e.RecEmpty = 0;
      e.StatusUpdateData = PTR_SUE_REC_PAPEROK;
      break;
    case STATUS_CHANGE_COVER_OK:
      e.CoverOpen = 0;
      e.StatusUpdateData = PTR_SUE_COVER_OK;
      break;
    case STATUS_CHANGE_POWER_ON:
      e.PowerState = OPOS_PS_ONLINE;
      e.StatusUpdateData = OPOS_SUE_POWER_ONLINE;
      break;
    // An unknown code returns a default StatusEffect, whose known is false.
    default: return StatusEffect{};
  }
  return e;
}

void ApplyEffect(const StatusEffect& effect, StatusProperties* p) {
  if (!effect.known) return;
  // Empty optionals keep the property's current value. ErrorLevel is overwritten unless
  // errorLevelKept, and the error text is always replaced, so REC_PAPEROK resets ErrorLevel to
  // PTR_EL_NONE and clears the text.
  if (effect.CoverOpen) p->CoverOpen = *effect.CoverOpen;
  if (effect.RecEmpty) p->RecEmpty = *effect.RecEmpty;
  if (effect.PowerState) p->PowerState = *effect.PowerState;
  if (!effect.errorLevelKept) p->ErrorLevel = effect.ErrorLevel;
  p->errorText = effect.errorText;
}

PrinterStatusAnswer GetPrinterStatus(long station, long portStatus, bool powerOffFlag,
                                     bool powerNotify) {
  PrinterStatusAnswer answer;
  if (station != PTR_S_RECEIPT) {
    answer.result = OPOS_E_ILLEGAL;
    return answer;
  }
  // The port's code is answered as it is. Under PowerNotify a set flag turns even a ready answer
  // into kPortPowerOff.
  answer.result = portStatus;
  if (powerNotify) {
    answer.powerState = powerOffFlag ? OPOS_PS_OFF_OFFLINE : OPOS_PS_ONLINE;
    if (powerOffFlag) answer.result = kPortPowerOff;
  }
  return answer;
}

CheckHealthStartAnswer CheckHealthStartFault(long status, bool otherCodeAsItIs) {
  CheckHealthStartAnswer answer;
  // These three codes become OPOS_E_EXTENDED carrying the code. When otherCodeAsItIs is true, any
  // other code is the result itself and extended stays empty.
  if (status == kPortCoverOpen || status == kPortPaperEnd || status == kPortPowerOff) {
    answer.result = OPOS_E_EXTENDED;
    answer.extended = status;
  } else if (otherCodeAsItIs) {
    answer.result = status;
  } else {
    answer.result = OPOS_E_FAILURE;
    answer.extended = EXT_UNRECOVERABLE;
  }
  return answer;
}

}  // namespace printer_core
