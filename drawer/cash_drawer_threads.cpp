// The drawer's worker threads and the StatusUpdate records they queue. Every thread belongs to
// one drawer object: its worker set's stop ends this object's threads and no other's.
#include "drawer/cash_drawer.h"

#include <memory>

#include "drawer/drawer_beep.h"
#include "drawer/drawer_rules.h"
#include "runtime/opos_codes.h"

namespace {

constexpr DWORD kCheckPeriodMs = 500;

}  // namespace

// ---- Events ------------------------------------------------------------------------------------

void CCashDrawer::QueueStatusUpdate(long data) {
  OutputDebugStringA("DoQueueEvent:Start WaitForSingleObject");
  OutputDebugStringA("DoQueueEvent:Start AddTail");
  OutputDebugStringA("DoQueueEvent:Start SetEvent");
  m_Events.Queue(std::make_unique<opos_runtime::CStatusUpdateEvent>(data));
  OutputDebugStringA("DoQueueEvent:Start ReleaseMutex");
}

// On the thread that opened the service: the control object is called where it lives.
void CCashDrawer::DeliverEvent(void* self, opos_runtime::COPOSEvent& record) {
  static_cast<CCashDrawer*>(self)->m_CO.Deliver(record);
}

// ---- Sensor threads -----------------------------------------------------------------------------

void CCashDrawer::DrawerCheckThread(void* object, platform::WorkerThread& thread) {
  CCashDrawer* self = static_cast<CCashDrawer*>(object);
  thread.ConfirmStarted();
  while (self->WaitTrigger(self->m_hCheckTrigger)) {
    ResetEvent(self->m_hCheckTrigger);
    if (self->Stopping()) break;
    if (!self->Prop(PIDX_Claimed)) continue;
    if (!self->Prop(PIDX_DeviceEnabled) && !build::Differences::kDrawerPollWhileDisabled) {
      // Polling resumes when the drawer is enabled (DoDeviceEnabled sets the trigger).
      continue;
    }
    bool sampled = false;
    const SharingPrinterView printer = self->PrinterSide();
    if (Shares(printer)) {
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
  if (build::Differences::kDrawerThreadExitTraces)
    OutputDebugStringA("THREAD : Exit DrawerCheckThreadTerminated");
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
    if (self->Prop(PIDX_Claimed)) {
      // Noted before it is queued: once queued, the caller may see it and enable the drawer,
      // whose "report again" mark (-1) must not be overwritten by this older report.
      self->m_nLastReported = state;
      // Without sensing the state still moves on, but nobody is told.
      if (!self->m_bNoDrawerStatus)
        self->QueueStatusUpdate(state == 1 ? CASH_SUE_DRAWEROPEN : CASH_SUE_DRAWERCLOSED);
    }
  }
  if (build::Differences::kDrawerThreadExitTraces)
    OutputDebugStringA("THREAD : Exit DrawerStatusThreadTerminated");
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
