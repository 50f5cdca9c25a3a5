/*
 * Delivers queued event records on one event thread and ends the hold after an enabling on
 * short-lived hold threads. Queue pushes a record and sets the queued signal; Thread blocks until
 * that signal and both freeze gates are set at once, takes one record and hands it to the delivery
 * window. Start must run first, because Thread and HoldThread reach the worker set through
 * m_Workers, which Start stores.
 */
#include "runtime/event_runtime.h"

namespace opos_runtime {

namespace {

// The hold after an enabling: the first look after one tick is its start; the gates open at
// the first look more than a second after it.
constexpr DWORD kHoldTickMs = 100;
// Example: with 100 ms pauses the first look, about 100 ms in, becomes the start. The gates open
// at the first later look where now - start exceeds 1000, about 1.2 s after the enabling.
constexpr DWORD kHoldMs = 1000;

}  // namespace

EventRuntime::EventRuntime(const char* holdEndText) : m_HoldEndText(holdEndText) {
  for (HANDLE* h : {&m_hQueued, &m_hFreezeGate, &m_hCOFreezeGate})
    *h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

EventRuntime::~EventRuntime() {
  for (HANDLE h : {m_hQueued, m_hFreezeGate, m_hCOFreezeGate})
    if (h) CloseHandle(h);
}

void EventRuntime::Reset() {
  for (HANDLE h : {m_hQueued, m_hFreezeGate, m_hCOFreezeGate}) ResetEvent(h);
  m_Queue.Clear();
  m_HoldEnabling = 0;
}

void EventRuntime::OpenGatesAfterEnabling() {
  // Each enabling takes a new nonzero number. A later enabling, or CancelGateOpening setting 0,
  // changes m_HoldEnabling, so an older hold's quiet check fails and that hold opens nothing.
  m_HoldEnabling = ++m_Enablings;
  if (m_Workers) m_Workers->StartOwned(&EventRuntime::HoldThread, this);
}

void EventRuntime::HoldThread(void* param, platform::WorkerThread& thread) {
  auto* self = static_cast<EventRuntime*>(param);
  const unsigned long enabling = self->m_HoldEnabling;
  thread.ConfirmStarted();
  const auto quiet = [self, enabling] { return enabling != 0 && self->m_HoldEnabling == enabling; };
  bool haveStart = false;
  DWORD start = 0;
  for (;;) {
    if (self->m_Workers->Pause(kHoldTickMs) || self->m_Workers->Stopping() || !quiet()) break;
    const DWORD now = GetTickCount();
    if (!haveStart) {
      haveStart = true;
      start = now;
    } else if (now - start > kHoldMs) {
      if (quiet()) self->OpenGates();
      break;
    }
  }
  if (*self->m_HoldEndText) OutputDebugStringA(self->m_HoldEndText);
}

bool EventRuntime::Start(platform::WorkerThread& thread, opos_runtime::WorkerSet& workers) {
  m_Workers = &workers;
  return workers.Start(thread, &EventRuntime::Thread, this);
}

void EventRuntime::Wake() {
  for (HANDLE h : {m_hQueued, m_hFreezeGate, m_hCOFreezeGate}) SetEvent(h);
}

void EventRuntime::Queue(std::unique_ptr<COPOSEvent> record) {
  m_Queue.Push(std::move(record));
  SetEvent(m_hQueued);
}

void EventRuntime::Thread(void* param, platform::WorkerThread& thread) {
  auto* self = static_cast<EventRuntime*>(param);
  self->m_ThreadId = GetCurrentThreadId();
  thread.ConfirmStarted();
  const HANDLE ready[] = {self->m_hQueued, self->m_hFreezeGate, self->m_hCOFreezeGate};
  for (;;) {
    // The events are manual-reset and the wait needs all three, so a shut gate holds every record
    // in the queue. Wake sets all three so the thread can see the stop.
    WaitForMultipleObjects(3, ready, TRUE, INFINITE);
    if (self->m_Workers->Stopping()) break;
    std::unique_ptr<COPOSEvent> record = self->m_Queue.TakeForDelivery(nullptr);
    if (record) self->m_Window.FireEvent(std::move(record), self->m_Workers->StopEvent());
    if (self->m_Workers->Stopping()) break;
    // A producer may have added a record since the take: reset only while the queue is empty.
    if (self->m_Queue.Empty()) {
      ResetEvent(self->m_hQueued);
      // Checking again after the reset matters: a record pushed between the Empty test and
      // ResetEvent would otherwise sit in the queue with its signal cleared.
      if (!self->m_Queue.Empty()) SetEvent(self->m_hQueued);
    }
  }
  self->m_Queue.Clear();
  self->m_ThreadId = 0;
}

}  // namespace opos_runtime
