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
long CPOSPrinter::Property(long index) const { return Prop(index); }
void CPOSPrinter::SetProperty(long index, long value) { SetProp(index, value); }
void CPOSPrinter::SetOutputState(long state) { SetState(state); }
void CPOSPrinter::RaiseEvent(std::unique_ptr<opos_runtime::COPOSEvent> record) {
  QueueEvent(std::move(record));
}
long CPOSPrinter::ReceiptStatus() { return GetPrinterStatus(PTR_S_RECEIPT); }
bool CPOSPrinter::Thermal() const { return IsThermalPrinter(); }
void CPOSPrinter::OutputCalled() { m_Events.CancelGateOpening(); }
HANDLE CPOSPrinter::StopEvent() const { return m_Workers.StopEvent(); }
bool CPOSPrinter::Stopping() const { return m_Workers.Stopping(); }
void CPOSPrinter::PurgeOutputEvents() { m_Events.ArmPurge(); }

// The application reads these while it handles the writer's Error: a status change meanwhile
// leaves them alone (StatusHandler reads m_bAsyncErrorShown under the same lock).
void CPOSPrinter::ShowWriterError(long result, long extended, long level,
                                  printer_core::ErrorText text) {
  std::lock_guard<std::mutex> props(m_ErrorPropsMutex);
  m_bAsyncErrorShown = true;
  SetProp(PIDX_ResultCode, result);
  SetProp(PIDX_ResultCodeExtended, extended);
  SetProp(PIDXPtr_ErrorStation, PTR_S_RECEIPT);
  SetProp(PIDXPtr_ErrorLevel, level);
  m_ErrorText = static_cast<int>(text);
}

void CPOSPrinter::ClearWriterError() {
  std::lock_guard<std::mutex> props(m_ErrorPropsMutex);
  SetProp(PIDXPtr_ErrorLevel, PTR_EL_NONE);
  m_ErrorText = static_cast<int>(printer_core::ErrorText::None);
  m_bAsyncErrorShown = false;
}

// The release ended the wait: the properties stay as the Error left them.
void CPOSPrinter::EndWriterErrorHold() { m_bAsyncErrorShown = false; }

// The drawer on the same port pulses only while the printer is idle and has been quiet for a
// while (the port hands it these in its SharingPrinterView): the later of the two writers'
// last writes counts.
int PortPrinterBusy(CPOSPrinter* printer) { return printer && printer->m_Output.Busy() ? 1 : 0; }

unsigned long PortPrinterLastWriteTick(CPOSPrinter* printer) {
  return printer ? printer->m_Output.LastWriteTick() : 0;
}
