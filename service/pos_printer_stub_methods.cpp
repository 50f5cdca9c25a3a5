// The methods of stations and features this printer does not have. Their capabilities read 0
// (statistics, firmware, both-sides printing, mark feed, ruled lines, the slip station), so an
// enabled device refuses them with 106 instead of reporting work it did not do.
#include "output/setter_properties.h"
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

namespace {

// The answer for a feature whose capability reads 0, taken from the portable setter rules rather
// than written here as a number, so every capability stub returns the same code.
constexpr long kAbsent = escpos::kAbsentCapabilityResult;

}  // namespace

long CPOSPrinter::ChangePrintSide(long Side) {
  // Cleared first in each method here, so a stale extended code from an earlier call never stands
  // beside this result.
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("ChangePrintSide: Start Side = %d DeviceEnabled = %d \r\n", static_cast<int>(Side),
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  // Side is only logged. No separate claim check is made: a device that is not enabled answers
  // OPOS_E_DISABLED, and an enabled one answers kAbsent.
  return Result(Enabled() ? kAbsent : long{OPOS_E_DISABLED});
}

long CPOSPrinter::MarkFeed(long Type) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("MarkFeed: Start Type = %d DeviceEnabled = %d \r\n", static_cast<int>(Type),
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  // Cancels the gate opening as the printing calls do; the statistics and firmware stubs skip this
  // step.
  m_Events.CancelGateOpening();
  return Result(Enabled() ? kAbsent : long{OPOS_E_DISABLED});
}

long CPOSPrinter::ResetStatistics(const char*) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("ResetStatistics: Start m_DeviceEnabled = %d \r\n",
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  return Result(Enabled() ? kAbsent : long{OPOS_E_DISABLED});
}

long CPOSPrinter::RetrieveStatistics(std::string*) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("RetrieveStatistics: Start m_DeviceEnabled = %d \r\n",
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  return Result(Enabled() ? kAbsent : long{OPOS_E_DISABLED});  // the buffer stays as it was
}

long CPOSPrinter::UpdateStatistics(const char*) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("UpdateStatistics: Start m_DeviceEnabled = %d \r\n",
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  return Result(Enabled() ? kAbsent : long{OPOS_E_DISABLED});
}

long CPOSPrinter::CompareFirmwareVersion(const char*, long*) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("CompareFirmwareVersion: Start DeviceEnabled = %d \r\n",
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  return Result(Enabled() ? kAbsent : long{OPOS_E_DISABLED});  // *pResult stays as it was
}

long CPOSPrinter::UpdateFirmware(const char*) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("UpdateFirmware: Start DeviceEnabled = %d \r\n",
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  return Result(Enabled() ? kAbsent : long{OPOS_E_DISABLED});
}

// Every argument is ignored; the answer depends on Enabled() alone, as in the other capability
// stubs.
long CPOSPrinter::DrawRuledLine(long Station, const char*, long, long, long, long) {
  (void)Station;
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("DrawRuledLine: Start DeviceEnabled = %d \r\n",
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Events.CancelGateOpening();
  return Result(Enabled() ? kAbsent : long{OPOS_E_DISABLED});
}

// No slip station: no insertion or removal can begin, and none can end.
long CPOSPrinter::BeginInsertion(long Timeout) {
  SetProp(PIDX_ResultCodeExtended, 0);
  // Both begin calls log under this one label, since BeginRemoval forwards here.
  m_Log.Start("DoBeginInsertRemove: Start Timeout = %d m_DeviceEnabled = %d \r\n",
              static_cast<int>(Timeout), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Events.CancelGateOpening();
  // These four answer by claim, not by enable: a claimed device gets OPOS_E_ILLEGAL whether
  // enabled or not, and an unclaimed one gets OPOS_E_NOTCLAIMED.
  return Result(Claimed() ? long{OPOS_E_ILLEGAL} : long{OPOS_E_NOTCLAIMED});
}

// Forwarded whole, so a removal logs its Timeout under the insertion label and answers exactly as
// BeginInsertion does.
long CPOSPrinter::BeginRemoval(long Timeout) { return BeginInsertion(Timeout); }

long CPOSPrinter::EndInsertion() {
  SetProp(PIDX_ResultCodeExtended, 0);
  // The constant Slip value, 1 here and 0 in EndRemoval, is what tells the two ends apart in the
  // log.
  m_Log.Start("DoEndInsertRemove: Start Slip = %d m_DeviceEnabled = %d \r\n", 1,
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Events.CancelGateOpening();
  return Result(Claimed() ? long{OPOS_E_ILLEGAL} : long{OPOS_E_NOTCLAIMED});
}

long CPOSPrinter::EndRemoval() {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("DoEndInsertRemove: Start Slip = %d m_DeviceEnabled = %d \r\n", 0,
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Events.CancelGateOpening();
  return Result(Claimed() ? long{OPOS_E_ILLEGAL} : long{OPOS_E_NOTCLAIMED});
}
