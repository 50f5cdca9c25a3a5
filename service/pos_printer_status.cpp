// What the status watch (service/status_watcher.h) needs of the printer, FlagWhenIdle, and the
// functions through which the port reaches the printer.
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

// What the status watch does to the printer.
void CPOSPrinter::StatusLink::ClearDownloadedImages() { printer->m_Bitmaps.ClearAllDownloaded(); }

// The writer's Error, while it waits for its answer, keeps the error properties its own.
void CPOSPrinter::StatusLink::ShowStatusError(const printer_core::StatusEffect& effect) {
  CPOSPrinter* p = printer;
  p->m_Output.UnlessErrorHeld([p, &effect]() {
    if (!effect.errorLevelKept) p->SetProp(PIDXPtr_ErrorLevel, effect.ErrorLevel);
    p->m_ErrorText = static_cast<int>(effect.errorText);
  });
}

void CPOSPrinter::StatusLink::QueueStatusUpdate(long data) {
  printer->QueueEvent(std::make_unique<opos_runtime::CStatusUpdateEvent>(data));
}

void CPOSPrinter::DoFlagWhenIdle(long Number) {
  SetProp(PIDXPtr_FlagWhenIdle, Number);
  m_Log.Start("DoFlagWhenIdle: Start Number = %ld m_DeviceEnabled = %ld \r\n", Number,
              Prop(PIDX_DeviceEnabled));
  if (Number == 1 && Prop(PIDX_State) == OPOS_S_IDLE) {
    SetProp(PIDXPtr_FlagWhenIdle, 0);
    QueueEvent(std::make_unique<opos_runtime::CStatusUpdateEvent>(PTR_SUE_IDLE));
  }
  SetProp(PIDX_ResultCode, OPOS_SUCCESS);
}

void PortOutputComplete(CPOSPrinter* printer) {
  if (printer) printer->m_Output.ProcessIdAnswered();
}

void PortClearImageMarks(CPOSPrinter* printer) {
  if (printer) printer->m_Bitmaps.ClearAllDownloaded();
}

void PortClearDownloadMarks(CPOSPrinter* printer) {
  if (!printer) return;
  printer->m_Bitmaps.ClearAllDownloaded();
  // Whatever output it had taken and not confirmed is gone with it.
  printer->m_Output.PrinterLostOutput();
}
