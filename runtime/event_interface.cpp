/*
 * Turns queued event records into control-object calls on the thread that owns a hidden window.
 * The proxy's Bind resolves the callbacks' DISPIDs by name; Deliver then makes one IDispatch call
 * per record and copies the by-reference answers back into it. CEventInterface must be created on
 * the control object's thread before the event thread calls FireEvent. FireEvent places a shared
 * handover in a single pending slot and posts a message. The window procedure takes it, delivers
 * it and marks it done, while FireEvent waits for that mark or for stop.
 */
#include "runtime/event_interface.h"

#include "platform/ansi_text.h"

namespace opos_runtime {

namespace {

constexpr UINT kDeliverMessage = WM_APP + 0x0FF;

}  // namespace

bool CControlObjectProxy::Bind(IDispatch* controlObject, unsigned callbacks) {
  m_Driver.Attach(controlObject);
  struct Name {
    Callback callback;
    const wchar_t* name;
    DISPID* id;
  };
  const Name names[] = {{kSODirectIO, L"SODirectIO", &m_idSODirectIO},
                        {kSOError, L"SOError", &m_idSOError},
                        {kSOOutputComplete, L"SOOutputComplete", &m_idSOOutputComplete},
                        {kSOStatusUpdate, L"SOStatusUpdate", &m_idSOStatusUpdate}};
  for (const Name& n : names) {
    // Callbacks outside the mask are not looked up; their DISPID stays as it was, DISPID_UNKNOWN
    // on a fresh proxy, so their Invoke methods return at once.
    if (!(callbacks & n.callback)) continue;
    // Each entry points at its own DISPID member, which is where the lookup's answer is stored.
    if (FAILED(m_Driver.LookUp(n.name, n.id))) {
      m_Driver.Detach();
      return false;
    }
  }
  return true;
}

void CControlObjectProxy::Deliver(COPOSEvent& record) {
  // Each cast relies on EventType matching the record's class; any other type is ignored.
  switch (record.EventType) {
    case EVENT_DIRECTIO: {
      auto& r = static_cast<CDirectIOEvent&>(record);
      InvokeSODirectIO(r.EventNumber, &r.Data, &r.String);
      break;
    }
    case EVENT_ERROR: {
      auto& r = static_cast<CErrorEvent&>(record);
      InvokeSOError(r.ResultCode, r.ResultCodeExtended, r.ErrorLocus, &r.ErrorResponse);
      break;
    }
    case EVENT_OUTPUTCOMPLETE:
      InvokeSOOutputComplete(static_cast<COutputCompleteEvent&>(record).OutputID);
      break;
    case EVENT_STATUSUPDATE:
      InvokeSOStatusUpdate(static_cast<CStatusUpdateEvent&>(record).Data);
      break;
    default: break;
  }
}

void CControlObjectProxy::InvokeSODirectIO(long eventNumber, long* pData, std::string* pString) {
  if (m_idSODirectIO == DISPID_UNKNOWN) return;
  // The call works on a LONG and a BSTR copy of the record's values; both are copied back
  // afterwards.
  LONG data = *pData;
  BSTR text = platform::BstrFromAnsi(*pString);
  const VARIANTARG args[] = {platform::DispatchDriver::Long(eventNumber),
                             platform::DispatchDriver::LongRef(&data),
                             platform::DispatchDriver::BstrRef(&text)};
  m_Driver.Call(m_idSODirectIO, args, 3);
  *pData = data;
  *pString = platform::AnsiFromBstr(text);
  // Frees whatever BSTR text holds after the by-reference call, whether the original or one the
  // handler put in its place.
  SysFreeString(text);
}

void CControlObjectProxy::InvokeSOError(long resultCode, long resultCodeExtended, long errorLocus,
                                        long* pErrorResponse) {
  if (m_idSOError == DISPID_UNKNOWN) return;
  // Copied to a LONG for the by-reference argument; the handler's answer goes back into the
  // record.
  LONG response = *pErrorResponse;
  const VARIANTARG args[] = {platform::DispatchDriver::Long(resultCode),
                             platform::DispatchDriver::Long(resultCodeExtended),
                             platform::DispatchDriver::Long(errorLocus),
                             platform::DispatchDriver::LongRef(&response)};
  m_Driver.Call(m_idSOError, args, 4);
  *pErrorResponse = response;
}

void CControlObjectProxy::InvokeSOOutputComplete(long outputId) {
  if (m_idSOOutputComplete == DISPID_UNKNOWN) return;
  const VARIANTARG args[] = {platform::DispatchDriver::Long(outputId)};
  m_Driver.Call(m_idSOOutputComplete, args, 1);
}

void CControlObjectProxy::InvokeSOStatusUpdate(long data) {
  if (m_idSOStatusUpdate == DISPID_UNKNOWN) return;
  const VARIANTARG args[] = {platform::DispatchDriver::Long(data)};
  m_Driver.Call(m_idSOStatusUpdate, args, 1);
}

CEventInterface::CEventInterface() {
  InitializeCriticalSection(&m_Lock);
  // Manual-reset event; if it cannot be made it stays null, and FireEvent then drops every record
  // at once.
  m_hDelivered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CEventInterface::~CEventInterface() {
  // The window goes first, so no delivery message can reach DeliverPending once the lock and the
  // event are gone.
  m_Window.Destroy();
  m_Pending.reset();
  if (m_hDelivered) CloseHandle(m_hDelivered);
  DeleteCriticalSection(&m_Lock);
}

// Owner, callback and keepAlive are replaced on every call, even when the window already exists.
bool CEventInterface::Create(Deliver deliver, void* owner, IUnknown* keepAlive) {
  m_Deliver = deliver;
  m_Owner = owner;
  m_KeepAlive = keepAlive;
  if (Created()) return true;
  return m_Window.Create(L"EventInterfaceWindow", &CEventInterface::OnMessage, this);
}

void CEventInterface::FireEvent(std::unique_ptr<COPOSEvent> record, HANDLE stop) {
  // A null record, a missing window or a missing event: the record is destroyed unsent.
  if (!record || !Created() || !m_hDelivered) return;
  // Shared, so the mark set by DeliverPending outlives the slot being emptied or reused.
  auto handover = std::make_shared<Handover>();
  handover->record = std::move(record);
  EnterCriticalSection(&m_Lock);
  m_Pending = handover;
  LeaveCriticalSection(&m_Lock);
  // When posting fails, no wait is made and the record is taken back below.
  if (PostMessageW(m_Window.Handle(), kDeliverMessage, 0, 0)) {
    const HANDLE waits[] = {m_hDelivered, stop};
    for (;;) {
      // The reset and the check share the lock with the delivery's mark and signal, so the
      // signal of this record's delivery is never reset unseen.
      EnterCriticalSection(&m_Lock);
      const bool delivered = handover->delivered;
      if (!delivered) ResetEvent(m_hDelivered);
      LeaveCriticalSection(&m_Lock);
      if (delivered) break;
      // Only the event (WAIT_OBJECT_0) loops back to check this handover's mark; stop or a failed
      // wait ends it. For example, an earlier record's delivery may set the event, but the mark is
      // still false, so the event is reset and the wait resumes.
      if (WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, INFINITE) != WAIT_OBJECT_0) break;
    }
  }
  // Delivered, or stopping (or the window is gone): this record, if not taken, is dropped.
  EnterCriticalSection(&m_Lock);
  // A newer handover in the slot is left alone; only this one is taken back.
  if (m_Pending == handover) m_Pending.reset();
  LeaveCriticalSection(&m_Lock);
}

void CEventInterface::DeliverPending() {
  EnterCriticalSection(&m_Lock);
  // Moving empties the slot under the lock, so a stale message or FireEvent's take-back later
  // finds nothing.
  const std::shared_ptr<Handover> handover = std::move(m_Pending);
  LeaveCriticalSection(&m_Lock);
  if (!handover) return;  // taken back by a stop, or a stale message
  // Runs outside the lock, so a handler that pumps messages can reach a nested DeliverPending
  // without deadlock.
  if (m_Deliver) m_Deliver(m_Owner, *handover->record);
  EnterCriticalSection(&m_Lock);
  handover->delivered = true;
  // Mark and signal happen under the lock that FireEvent holds while checking and resetting.
  SetEvent(m_hDelivered);
  LeaveCriticalSection(&m_Lock);
}

bool CEventInterface::OnMessage(void* context, UINT message, WPARAM, LPARAM, LRESULT* result) {
  // Any other message is left unhandled.
  if (message != kDeliverMessage) return false;
  auto* self = static_cast<CEventInterface*>(context);
  // The owner, and this object with it, stays until the delivery is over; the last release
  // may come here, so nothing of `self` is touched after it.
  IUnknown* keepAlive = self->m_KeepAlive;
  if (keepAlive) keepAlive->AddRef();
  self->DeliverPending();
  *result = 0;
  // This release may destroy the owner and `self`; only the local pointer is used.
  if (keepAlive) keepAlive->Release();
  return true;
}

}  // namespace opos_runtime
