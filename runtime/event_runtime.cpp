#include "runtime/event_runtime.h"

EventRuntime::EventRuntime() {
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
    WaitForMultipleObjects(3, ready, TRUE, INFINITE);
    if (self->m_Workers->Stopping()) break;
    std::unique_ptr<COPOSEvent> record = self->m_Queue.TakeForDelivery(nullptr);
    if (record) self->m_Window.FireEvent(std::move(record), self->m_Workers->StopEvent());
    if (self->m_Workers->Stopping()) break;
    // A producer may have added a record since the take: reset only while the queue is empty.
    if (self->m_Queue.Empty()) {
      ResetEvent(self->m_hQueued);
      if (!self->m_Queue.Empty()) SetEvent(self->m_hQueued);
    }
  }
  self->m_Queue.Clear();
  self->m_ThreadId = 0;
}
