// The output routine that every printing method ends in, the status query it asks first,
// ClearOutput, and what the printer gives its output writer (service/output_writer.h).
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

long CPOSPrinter::GetPrinterStatus(long Station) {
  if (Station != PTR_S_RECEIPT) return OPOS_E_ILLEGAL;
  const long status = m_pp.GetStatus();
  const printer_core::PrinterStatusAnswer answer = StatusRules::PrinterStatus(
      Station, status, m_pp.m_bPowerOff != 0, Prop(PIDX_PowerNotify) == OPOS_PN_ENABLED);
  if (answer.powerState) SetProp(PIDX_PowerState, *answer.powerState);
  return answer.result;
}

bool CPOSPrinter::WouldOvertakeQueuedOutput() { return m_Output.WouldOvertakeQueuedOutput(); }

long CPOSPrinter::SubmitOutput(long Station, const std::string& bytes, bool noOutputId,
                               bool textJob, Overtake overtake) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Events.CancelGateOpening();
  if (!Claimed()) return OPOS_E_NOTCLAIMED;
  if (Station != PTR_S_RECEIPT) return OPOS_E_ILLEGAL;
  // A printer that is gone takes nothing, not even into the queue or a transaction.
  if (printer_core::SubmitRefusesWithoutPower(build::kOutputNeedsPower, Prop(PIDX_PowerState)))
    return Result(OPOS_E_NOHARDWARE);
  // Neither written nor buffered for a synchronous transaction: the receipt keeps its order.
  if (overtake == Overtake::Refused && WouldOvertakeQueuedOutput()) return OPOS_E_BUSY;
  return m_Output.Submit(bytes, noOutputId, textJob);
}

// Output already queued goes: at once when the writer is between groups, at the end of the group
// it is writing, or as the answer to the Error event it waits on.
long CPOSPrinter::ClearOutput() {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("ClearOutput: Start \r\n");
  if (!Claimed()) return Result(OPOS_E_NOTCLAIMED);
  m_Output.Clear();
  return Result(OPOS_SUCCESS);
}

// The printer's side of its output writer.
long CPOSPrinter::ReceiptStatus() { return GetPrinterStatus(PTR_S_RECEIPT); }
bool CPOSPrinter::Thermal() const { return IsThermalPrinter(); }
void CPOSPrinter::SetOutputState(long state) { SetState(state); }
void CPOSPrinter::RaiseEvent(std::unique_ptr<opos_runtime::COPOSEvent> record) {
  QueueEvent(std::move(record));
}
void CPOSPrinter::PurgeOutputEvents() { m_Events.ArmPurge(); }
void CPOSPrinter::ShowErrorText(printer_core::ErrorText text) {
  m_ErrorText = static_cast<int>(text);
}

// The drawer on the same port pulses only while the printer is idle and has been quiet for a
// while (the port hands it these in its SharingPrinterView): the later of the two writers'
// last writes counts.
int PortPrinterBusy(CPOSPrinter* printer) { return printer && printer->m_Output.Busy() ? 1 : 0; }

unsigned long PortPrinterLastWriteTick(CPOSPrinter* printer) {
  return printer ? printer->m_Output.LastWriteTick() : 0;
}
