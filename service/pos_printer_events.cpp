// The printer's side of its events: what it queues, the two freeze gates, and what an Error's
// delivery does to the State around the control object's call. The queue, the event thread and
// the window are the runtime's (runtime/event_runtime.h).
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

void CPOSPrinter::SetState(long state) {
  EnterCriticalSection(&m_StateLock);
  SetProp(PIDX_State, state);
  LeaveCriticalSection(&m_StateLock);
}

void CPOSPrinter::QueueEvent(std::unique_ptr<opos_runtime::COPOSEvent> record) {
  m_Events.Queue(std::move(record));
}

long CPOSPrinter::COFreezeEvents(long Freeze) {
  m_Events.SetControlFrozen(Freeze != 0);
  return OPOS_SUCCESS;  // ResultCode stays as it was
}

void CPOSPrinter::DoFreezeEvents(long Number) {
  SetProp(PIDX_FreezeEvents, Number);
  m_Events.SetFrozen(Number != 0);
  SetProp(PIDX_ResultCode, OPOS_SUCCESS);
}

// On the window's thread (the application's): one control-object call per record.
void CPOSPrinter::DeliverEvent(void* param, opos_runtime::COPOSEvent& record) {
  auto* self = static_cast<CPOSPrinter*>(param);
  if (record.EventType != EVENT_ERROR) {
    self->m_CO.Deliver(record);
    return;
  }
  auto& r = static_cast<opos_runtime::CErrorEvent&>(record);
  // The application reads the Error's codes while it handles the event: the method that queued
  // the output may have set its own ResultCode after the writer raised the Error.
  self->m_Output.ShowDeliveredError(r.ResultCode, r.ResultCodeExtended);
  self->SetState(OPOS_S_ERROR);
  self->m_CO.Deliver(r);
  // Idle again, unless the application closed the service from inside its handler: a closed
  // service must stay closed, or a later claim would pass its state check.
  EnterCriticalSection(&self->m_StateLock);
  if (self->Prop(PIDX_State) == OPOS_S_ERROR) self->SetProp(PIDX_State, OPOS_S_IDLE);
  LeaveCriticalSection(&self->m_StateLock);
  // The asynchronous writer waits for the application's answer.
  self->m_Output.ErrorAnswered(r.ErrorResponse, r.Ticket);
}
