// The drawer's worker threads and its event queue. Every thread belongs to one drawer object:
// its terminate flag and stop event end this object's threads and no other's.
#include "drawer/cash_drawer.h"

#include <new>

#include "drawer/drawer_beep.h"
#include "drawer/drawer_rules.h"
#include "runtime/opos_codes.h"

namespace {

constexpr DWORD kCheckPeriodMs = 500;
constexpr DWORD kGateDelayMs = 1000;
constexpr DWORD kGateTickMs = 100;
constexpr UINT kDeliverMessage = WM_APP + 0x101;

}  // namespace

bool CCashDrawer::WaitTrigger(HANDLE trigger, DWORD timeoutMs) {
  const HANDLE handles[] = {trigger, m_hStop};
  WaitForMultipleObjects(2, handles, FALSE, timeoutMs);
  return !Stopping();
}

// ---- Event queue and delivery -------------------------------------------------------------------

void CCashDrawer::ReleaseRecord(EventRecord* record) {
  if (InterlockedDecrement(&record->refs) != 0) return;
  if (record->delivered) CloseHandle(record->delivered);
  delete record;
}

void CCashDrawer::QueueStatusUpdate(long data) {
  EventRecord* record = new (std::nothrow) EventRecord;
  if (record == nullptr) return;
  record->data = data;
  record->delivered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  OutputDebugStringA("DoQueueEvent:Start WaitForSingleObject");
  std::lock_guard<std::mutex> lock(m_EventMutex);
  OutputDebugStringA("DoQueueEvent:Start AddTail");
  m_EventList.push_back(record);
  OutputDebugStringA("DoQueueEvent:Start SetEvent");
  SetEvent(m_hEventQueued);
  OutputDebugStringA("DoQueueEvent:Start ReleaseMutex");
}

// Runs on the thread that opened the service: the control object is called where it lives.
bool CCashDrawer::OnWindowMessage(void* context, UINT message, WPARAM, LPARAM lParam,
                                  LRESULT* result) {
  if (message != kDeliverMessage) return false;
  CCashDrawer* self = static_cast<CCashDrawer*>(context);
  EventRecord* record = reinterpret_cast<EventRecord*>(lParam);
  if (!InterlockedCompareExchange(&record->cancelled, 0, 0)) self->DeliverToControl(record);
  if (record->delivered) SetEvent(record->delivered);
  ReleaseRecord(record);
  *result = 0;
  return true;
}

void CCashDrawer::DeliverToControl(EventRecord* record) {
  if (m_dispStatusUpdate == DISPID_UNKNOWN) return;
  const VARIANTARG arg = platform::DispatchDriver::Long(record->data);
  VARIANT result;
  m_Control.Call(m_dispStatusUpdate, &arg, 1, &result);
  VariantClear(&result);
}

void CCashDrawer::EventThread(void* object, platform::WorkerThread& thread) {
  CCashDrawer* self = static_cast<CCashDrawer*>(object);
  thread.ConfirmStarted();
  const HANDLE ready[] = {self->m_hEventQueued, self->m_hFreezeGate, self->m_hCOFreezeGate};
  for (;;) {
    WaitForMultipleObjects(3, ready, TRUE, INFINITE);
    if (self->Stopping()) break;
    EventRecord* record = nullptr;
    {
      std::lock_guard<std::mutex> lock(self->m_EventMutex);
      if (!self->m_EventList.empty()) {
        record = self->m_EventList.front();
        self->m_EventList.pop_front();
      }
      if (self->m_EventList.empty()) ResetEvent(self->m_hEventQueued);
    }
    if (record == nullptr) continue;
    if (!PostMessageW(self->m_EventWindow.Handle(), kDeliverMessage, 0,
                      reinterpret_cast<LPARAM>(record))) {
      ReleaseRecord(record);
      ReleaseRecord(record);
      continue;
    }
    // One event at a time, as the control object expects; a release ends the wait.
    const HANDLE done[] = {record->delivered, self->m_hStop};
    WaitForMultipleObjects(2, done, FALSE, INFINITE);
    InterlockedExchange(&record->cancelled, 1);
    ReleaseRecord(record);
  }
}

// ---- Sensor threads -----------------------------------------------------------------------------

void CCashDrawer::DrawerCheckThread(void* object, platform::WorkerThread& thread) {
  CCashDrawer* self = static_cast<CCashDrawer*>(object);
  thread.ConfirmStarted();
  while (self->WaitTrigger(self->m_hCheckTrigger)) {
    ResetEvent(self->m_hCheckTrigger);
    if (self->Stopping()) break;
    if (!self->m_Claimed) continue;
    if (!self->m_DeviceEnabled && !build::Differences::kDrawerPollWhileDisabled) {
      // Polling resumes when the drawer is enabled (DoDeviceEnabled sets the trigger).
      continue;
    }
    bool sampled = false;
    const PrinterSideView printer = self->PrinterSide();
    if (printer.shares) {
      // No query beside a printer: its status thread keeps the state once it runs, and the
      // state is taken only while the printer is idle.
      if (PrinterIdleNow(printer)) {
        const int s = self->SensorOpen(printer);
        self->m_nDrawerState = s;
        self->m_DrawerOpened = s;
        sampled = true;
      }
    } else if (self->AskOwnPort([self] { return self->m_Port.GetStatus(); }, false) == 0) {
      const int s = self->SensorOpen(printer);
      self->m_nDrawerState = s;
      self->m_DrawerOpened = s;
      sampled = true;
    }
    if (sampled && self->m_nLastReported != self->m_nDrawerState) SetEvent(self->m_hStatusTrigger);
    SetEvent(self->m_hCheckTrigger);
    self->PauseOrStop(kCheckPeriodMs);
  }
}

void CCashDrawer::DrawerStatusThread(void* object, platform::WorkerThread& thread) {
  CCashDrawer* self = static_cast<CCashDrawer*>(object);
  thread.ConfirmStarted();
  while (self->WaitTrigger(self->m_hStatusTrigger)) {
    ResetEvent(self->m_hStatusTrigger);
    if (self->Stopping()) break;
    const long state = self->m_nDrawerState;
    if (state == 1) ResetEvent(self->m_hDrawerClosed);
    else SetEvent(self->m_hDrawerClosed);
    if (self->m_Claimed) {
      // Without sensing the state still moves on, but nobody is told.
      if (!self->m_bNoDrawerStatus)
        self->QueueStatusUpdate(state == 1 ? CASH_SUE_DRAWEROPEN : CASH_SUE_DRAWERCLOSED);
      InterlockedExchange(&self->m_nLastReported, state);
    }
  }
}

void CCashDrawer::LockHandler(void* object, platform::WorkerThread& thread) {
  CCashDrawer* self = static_cast<CCashDrawer*>(object);
  thread.ConfirmStarted();
  while (self->WaitTrigger(self->m_hLockTrigger)) {
    ResetEvent(self->m_hLockTrigger);
    if (self->Stopping()) break;
    if (self->m_nLastReported != self->m_nDrawerState) SetEvent(self->m_hStatusTrigger);
  }
}

void CCashDrawer::BeepHandler(void* object, platform::WorkerThread& thread) {
  CCashDrawer* self = static_cast<CCashDrawer*>(object);
  thread.ConfirmStarted();
  // The trigger stays set while WaitForDrawerClose wants beeps, so the loop repeats them.
  while (self->WaitTrigger(self->m_hBeepTrigger)) {
    drawer::DrawerBeep(static_cast<unsigned long>(self->m_nBeepFrequency),
                       static_cast<unsigned long>(self->m_nBeepDuration));
    self->PauseOrStop(static_cast<DWORD>(self->m_nBeepDelay));
  }
}

// Opens both event gates about a second after an enabling, unless a working method was called
// in that second.
void CCashDrawer::DrawerEventFired(void* object, platform::WorkerThread& thread) {
  CCashDrawer* self = static_cast<CCashDrawer*>(object);
  thread.ConfirmStarted();
  const DWORD start = GetTickCount();
  for (;;) {
    self->PauseOrStop(kGateTickMs);
    if (self->Stopping() || !InterlockedCompareExchange(&self->m_bQuietSinceEnable, 0, 0)) break;
    if (GetTickCount() - start > kGateDelayMs) {
      SetEvent(self->m_hFreezeGate);
      SetEvent(self->m_hCOFreezeGate);
      break;
    }
  }
  OutputDebugStringA("THREAD : Exit DrawerEventFiredTerminated");
}
