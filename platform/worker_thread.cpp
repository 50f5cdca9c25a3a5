/*
 * Start records the body and object, clears both flags, creates a manual-reset exit event and the
 * thread, then polls Started. Trampoline runs the body, confirms and signals the event. Join
 * closes both handles only once the thread has ended, after which Start may run the object again.
 */
#include "platform/worker_thread.h"

namespace platform {

WorkerThread::~WorkerThread() {
  if (thread_ && Join(0)) return;
  // Still running: leave the handles open rather than pull them from under the thread.
}

bool WorkerThread::Start(Body body, void* object, DWORD startTimeoutMs) {
  if (!body || Running()) return false;
  // A thread that ended without being joined is joined here, freeing its handles before new ones
  // replace them.
  if (thread_ && !Join(0)) return false;
  body_ = body;
  object_ = object;
  InterlockedExchange(&started_, 0);
  InterlockedExchange(&stopRequested_, 0);
  exitEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!exitEvent_) return false;
  thread_ = CreateThread(nullptr, 0, &WorkerThread::Trampoline, this, 0, nullptr);
  if (!thread_) {
    CloseHandle(exitEvent_);
    exitEvent_ = nullptr;
    return false;
  }
  // With a 250 ms timeout the loop sleeps at 0, 100 and 200 ms waited and gives up at 300, so the
  // wait may overrun by up to one poll.
  for (DWORD waited = 0; !Started(); waited += kStartPollMs) {
    if (waited >= startTimeoutMs) return false;
    Sleep(kStartPollMs);
  }
  return true;
}

DWORD WINAPI WorkerThread::Trampoline(LPVOID param) {
  auto* self = static_cast<WorkerThread*>(param);
  self->body_(self->object_, *self);
  // A body that returned without confirming must not leave its starter polling.
  self->ConfirmStarted();
  // Manual-reset, so the event stays signalled for every waiter after the body returns.
  SetEvent(self->exitEvent_);
  return 0;
}

bool WorkerThread::Running() const {
  return thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT;
}

bool WorkerThread::Join(DWORD timeoutMs) {
  if (!thread_) return true;
  if (WaitForSingleObject(thread_, timeoutMs) != WAIT_OBJECT_0) return false;
  CloseHandle(thread_);
  CloseHandle(exitEvent_);
  thread_ = nullptr;
  exitEvent_ = nullptr;
  return true;
}

}  // namespace platform
