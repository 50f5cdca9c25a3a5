// Status monitoring: StatusUpdateHandler polls the port while enabled and turns changes into
// status-change codes; StatusHandler turns each code into properties and a StatusUpdate event.
// Also the functions through which the port reaches the printer.
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

void CPOSPrinter::StatusUpdateHandler(void* param, platform::WorkerThread& thread) {
  auto* self = static_cast<CPOSPrinter*>(param);
  thread.ConfirmStarted();
  const HANDLE wake[] = {self->m_hStatusPoll, self->m_Workers.StopEvent()};
  for (;;) {
    WaitForMultipleObjects(2, wake, FALSE, INFINITE);
    if (self->m_Workers.Stopping()) break;
    ResetEvent(self->m_hStatusPoll);
    if (!self->PollStatusWhileEnabled()) break;
  }
}

// The first poll kStatusPollMs after enabling, then one every kStatusPollMs while claimed and
// enabled, or, where polls follow the port, one after each status pass that may have changed
// what it reports; false once the object stops. The polls wait on the stop event alone, and on
// the port's change event and the poll event (a new enabling starts over) where they follow it.
bool CPOSPrinter::PollStatusWhileEnabled() {
  if (WaitForSingleObject(m_Workers.StopEvent(), build::kStatusPollMs) == WAIT_OBJECT_0)
    return false;
  const HANDLE changed = build::kStatusPollFollowsPort ? m_pp.StatusChangedEvent() : nullptr;
  for (;;) {
    if (!Claimed() || !Enabled()) return true;
    PollStatusOnce();
    if (changed == nullptr || !m_pp.StatusThreadRuns()) {
      if (WaitForSingleObject(m_Workers.StopEvent(), build::kStatusPollMs) == WAIT_OBJECT_0)
        return false;
      continue;
    }
    const HANDLE wake[] = {m_Workers.StopEvent(), changed, m_hStatusPoll};
    const DWORD woke = WaitForMultipleObjects(3, wake, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 || m_Workers.Stopping()) return false;
    if (woke == WAIT_OBJECT_0 + 2) return true;
    if (woke == WAIT_FAILED &&
        WaitForSingleObject(m_Workers.StopEvent(), build::kStatusPollMs) == WAIT_OBJECT_0)
      return false;
  }
}

void CPOSPrinter::PollStatusOnce() {
  const long status = m_pp.GetStatus();
  const bool powerNotify = Prop(PIDX_PowerNotify) == OPOS_PN_ENABLED;
  const printer_core::PollOutcome outcome =
      m_StatusMemory.Poll(status, m_pp.m_bPowerOff != 0, powerNotify);
  if (outcome.powerState) SetProp(PIDX_PowerState, *outcome.powerState);
  if (outcome.clearDownloaded) m_Bitmaps.ClearAllDownloaded();
  if (!outcome.codes.empty()) {
    m_StatusChanges.Push(outcome.codes);
    SetEvent(m_hStatusChange);
  }
}

void CPOSPrinter::StatusHandler(void* param, platform::WorkerThread& thread) {
  auto* self = static_cast<CPOSPrinter*>(param);
  thread.ConfirmStarted();
  const HANDLE wake[] = {self->m_hStatusChange, self->m_Workers.StopEvent()};
  for (;;) {
    WaitForMultipleObjects(2, wake, FALSE, INFINITE);
    if (self->m_Workers.Stopping()) break;
    ResetEvent(self->m_hStatusChange);
    long code = 0;
    while (!self->m_Workers.Stopping() && self->m_StatusChanges.Take(&code)) {
      if (!self->Claimed()) continue;
      const printer_core::StatusEffect effect = StatusRules::Effect(code);
      if (!effect.known) continue;
      if (effect.CoverOpen) self->SetProp(PIDXPtr_CoverOpen, *effect.CoverOpen);
      if (effect.RecEmpty) self->SetProp(PIDXPtr_RecEmpty, *effect.RecEmpty);
      if (effect.PowerState) self->SetProp(PIDX_PowerState, *effect.PowerState);
      // While the writer's Error waits for its answer, its error properties are the ones the
      // application reads.
      {
        std::lock_guard<std::mutex> props(self->m_ErrorPropsMutex);
        if (!self->m_bAsyncErrorShown) {
          if (!effect.errorLevelKept) self->SetProp(PIDXPtr_ErrorLevel, effect.ErrorLevel);
          self->m_ErrorText = static_cast<int>(effect.errorText);
        }
      }
      self->QueueEvent(std::make_unique<CStatusUpdateEvent>(effect.StatusUpdateData));
    }
  }
}

void CPOSPrinter::DoFlagWhenIdle(long Number) {
  SetProp(PIDXPtr_FlagWhenIdle, Number);
  m_Log.Start("DoFlagWhenIdle: Start Number = %ld m_DeviceEnabled = %ld \r\n", Number,
              Prop(PIDX_DeviceEnabled));
  if (Number == 1 && Prop(PIDX_State) == OPOS_S_IDLE) {
    SetProp(PIDXPtr_FlagWhenIdle, 0);
    QueueEvent(std::make_unique<CStatusUpdateEvent>(PTR_SUE_IDLE));
  }
  SetProp(PIDX_ResultCode, OPOS_SUCCESS);
}

void PortOutputComplete(CPOSPrinter* printer) {
  if (printer) printer->m_OutputComplemetFlag = 1;
}

void PortClearImageMarks(CPOSPrinter* printer) {
  if (printer) printer->m_Bitmaps.ClearAllDownloaded();
}

void PortClearDownloadMarks(CPOSPrinter* printer) {
  if (!printer) return;
  printer->m_Bitmaps.ClearAllDownloaded();
  // Whatever output it had taken and not confirmed is gone with it.
  ++printer->m_nPrinterResets;
}
