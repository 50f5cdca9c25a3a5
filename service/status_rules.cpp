#include "service/status_rules.h"

namespace printer_core {

const char* ErrorTextString(ErrorText text) {
  switch (text) {
    case ErrorText::CoverOpen: return "Printer cover is open.";
    case ErrorText::PaperEmpty: return "Receipt station is out of paper.";
    case ErrorText::PowerOff: return "Receipt station is power off.";
    case ErrorText::Unrecoverable: return "An unrecoverable error has occurred.";
    case ErrorText::None: break;
  }
  return "";
}

unsigned PollPeriodMs(TransportKind kind) { return kind == TransportKind::Serial ? 500 : 200; }

void StatusMonitor::OnClaim() { cover_ = paper_ = power_ = 0; }

void StatusMonitor::OnEnable() { cover_ = paper_ = power_ = -1; }

PollOutcome StatusMonitor::Poll(long portStatus, bool powerOffFlag, bool powerNotify) {
  PollOutcome out;
  long s = portStatus;
  if (powerNotify) {
    if (powerOffFlag) {
      out.powerState = kPowerOffOffline;
      s = kPortPowerOff;
    } else {
      out.powerState = kPowerOnline;
    }
  }
  if (s == kPortCoverOpen) {
    // The printer answers cover open before paper end, so paper is taken as present here.
    if (cover_ != 0) {
      cover_ = 0;
      paper_ = 1;
      out.codes.push_back(kChangeCoverOpen);
    }
  } else if (s == kPortPaperEnd) {
    if (paper_ != 0) {
      // Paper end is only visible with the cover closed. A cover reported open must be
      // reported closed first, or the application never learns that it closed.
      if (cover_ == 0) out.codes.push_back(kChangeCoverClosed);
      paper_ = 0;
      cover_ = 1;
      out.codes.push_back(kChangeReceiptEmpty);
    }
  } else if (s != kPortReady) {
    // Power off or any other failure: the printer may have lost its stored images.
    out.clearDownloaded = true;
    if (powerNotify && s == kPortPowerOff && power_ != 0) {
      power_ = 0;
      out.codes.push_back(kChangePowerOff);
    }
  } else {
    if (powerNotify && power_ != 1) {
      power_ = 1;
      out.codes.push_back(kChangePowerOn);
    }
    if (cover_ != 1) {
      cover_ = 1;
      out.codes.push_back(kChangeCoverClosed);
    }
    if (paper_ != 1) {
      paper_ = 1;
      out.codes.push_back(kChangePaperPresent);
    }
  }
  return out;
}

StatusEffect EffectOf(long changeCode) {
  StatusEffect e;
  e.known = true;
  switch (changeCode) {
    case kChangeCoverOpen:
      e.CoverOpen = 1;
      e.RecEmpty = 0;
      e.ErrorLevel = kErrorLevelRecoverable;
      e.errorText = ErrorText::CoverOpen;
      e.StatusUpdateData = kStatusCoverOpen;
      break;
    case kChangeReceiptEmpty:
      e.RecEmpty = 1;
      e.CoverOpen = 0;
      e.ErrorLevel = kErrorLevelRecoverable;
      e.errorText = ErrorText::PaperEmpty;
      e.StatusUpdateData = kStatusRecEmpty;
      break;
    case kChangePowerOff:
      e.PowerState = kPowerOffOffline;
      e.ErrorLevel = kErrorLevelRecoverable;
      e.errorText = ErrorText::PowerOff;
      e.StatusUpdateData = kStatusPowerOffOffline;
      break;
    case kChangePaperPresent:
      e.RecEmpty = 0;
      e.StatusUpdateData = kStatusRecPaperOk;
      break;
    case kChangeCoverClosed:
      e.CoverOpen = 0;
      e.StatusUpdateData = kStatusCoverOk;
      break;
    case kChangePowerOn:
      e.PowerState = kPowerOnline;
      e.StatusUpdateData = kStatusPowerOnline;
      break;
    default:
      return StatusEffect{};
  }
  return e;
}

void ApplyEffect(const StatusEffect& effect, StatusProperties* p) {
  if (!effect.known) return;
  if (effect.CoverOpen) p->CoverOpen = *effect.CoverOpen;
  if (effect.RecEmpty) p->RecEmpty = *effect.RecEmpty;
  if (effect.PowerState) p->PowerState = *effect.PowerState;
  p->ErrorLevel = effect.ErrorLevel;
  p->errorText = effect.errorText;
}

PrinterStatusAnswer GetPrinterStatus(long station, long portStatus, bool powerOffFlag,
                                     bool powerNotify) {
  PrinterStatusAnswer answer;
  if (station != 2) {
    answer.result = 106;
    return answer;
  }
  answer.result = portStatus;
  if (powerNotify) {
    answer.powerState = powerOffFlag ? kPowerOffOffline : kPowerOnline;
    if (powerOffFlag) answer.result = kPortPowerOff;
  }
  return answer;
}

}  // namespace printer_core
