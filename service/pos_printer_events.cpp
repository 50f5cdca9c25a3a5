// The event queue's producer side, the two freeze gates, EventThread and the delivery of each
// record to the control object on the window's thread.
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

void CPOSPrinter::SetState(long state) {
  EnterCriticalSection(&m_StateLock);
  SetProp(PIDX_State, state);
  LeaveCriticalSection(&m_StateLock);
}

void CPOSPrinter::QueueEvent(std::unique_ptr<COPOSEvent> record) {
  m_EventList.Push(std::move(record));
  SetEvent(m_hEventQueued);
}

long CPOSPrinter::COFreezeEvents(long Freeze) {
  m_bCOFreeze = Freeze;
  if (Freeze) ResetEvent(m_hCOFreezeGate);
  else SetEvent(m_hCOFreezeGate);
  return OPOS_SUCCESS;  // ResultCode stays as it was
}

void CPOSPrinter::DoFreezeEvents(long Number) {
  SetProp(PIDX_FreezeEvents, Number);
  if (Number) ResetEvent(m_hFreezeGate);
  else SetEvent(m_hFreezeGate);
  SetProp(PIDX_ResultCode, OPOS_SUCCESS);
}

void CPOSPrinter::EventThread(void* param, platform::WorkerThread& thread) {
  auto* self = static_cast<CPOSPrinter*>(param);
  self->m_EventThreadId = GetCurrentThreadId();
  thread.ConfirmStarted();
  const HANDLE ready[] = {self->m_hEventQueued, self->m_hFreezeGate, self->m_hCOFreezeGate};
  for (;;) {
    WaitForMultipleObjects(3, ready, TRUE, INFINITE);
    if (self->m_bStop) break;
    bool emptyAfter = false;
    std::unique_ptr<COPOSEvent> record = self->m_EventList.TakeForDelivery(&emptyAfter);
    if (record) self->m_EventInterface.FireEvent(std::move(record), self->m_hStop);
    if (self->m_bStop) break;
    // A producer may have added a record since the take: reset only while the queue is empty.
    if (self->m_EventList.Empty()) {
      ResetEvent(self->m_hEventQueued);
      if (!self->m_EventList.Empty()) SetEvent(self->m_hEventQueued);
    }
  }
  self->m_EventList.Clear();
  self->m_EventThreadId = 0;
}

// On the window's thread (the application's): one control-object call per record.
void CPOSPrinter::DeliverEvent(void* param, COPOSEvent& record) {
  auto* self = static_cast<CPOSPrinter*>(param);
  switch (record.EventType) {
    case EVENT_DIRECTIO: {
      auto& r = static_cast<CDirectIOEvent&>(record);
      self->m_CO.InvokeSODirectIO(r.EventNumber, &r.Data, &r.String);
      break;
    }
    case EVENT_ERROR: {
      auto& r = static_cast<CErrorEvent&>(record);
      self->SetState(OPOS_S_ERROR);
      self->m_CO.InvokeSOError(r.ResultCode, r.ResultCodeExtended, r.ErrorLocus,
                               &r.ErrorResponse);
      // Idle again, unless the application closed the service from inside its handler: a
      // closed service must stay closed, or a later claim would pass its state check.
      EnterCriticalSection(&self->m_StateLock);
      if (self->Prop(PIDX_State) == OPOS_S_ERROR) self->SetProp(PIDX_State, OPOS_S_IDLE);
      LeaveCriticalSection(&self->m_StateLock);
      // The asynchronous writer waits for the application's answer.
      self->m_nErrorResponse = r.ErrorResponse;
      SetEvent(self->m_hErrorHandled);
      break;
    }
    case EVENT_OUTPUTCOMPLETE:
      self->m_CO.InvokeSOOutputComplete(static_cast<COutputCompleteEvent&>(record).OutputID);
      break;
    case EVENT_STATUSUPDATE:
      self->m_CO.InvokeSOStatusUpdate(static_cast<CStatusUpdateEvent&>(record).Data);
      break;
    default:
      break;
  }
}
