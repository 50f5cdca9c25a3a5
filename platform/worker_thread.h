#pragma once
// A worker thread that runs a body with its object as parameter. The body confirms its start
// (ConfirmStarted), which the starter polls every 100 ms; the thread signals its exit event when
// the body returns; the owner asks it to stop and joins it with a bounded wait.
#include <windows.h>

namespace platform {

class WorkerThread {
 public:
  using Body = void (*)(void* object, WorkerThread& thread);
  static constexpr DWORD kStartPollMs = 100;

  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the body and waits up to startTimeoutMs for its confirmation. False when the thread
  // could not be created or did not confirm in time (it may still be running then: Join it).
  bool Start(Body body, void* object, DWORD startTimeoutMs);

  // Called by the body once it is ready.
  void ConfirmStarted() { InterlockedExchange(&started_, 1); }
  bool Started() const { return InterlockedCompareExchange(&started_, 0, 0) != 0; }

  void RequestStop() { InterlockedExchange(&stopRequested_, 1); }
  bool StopRequested() const { return InterlockedCompareExchange(&stopRequested_, 0, 0) != 0; }

  // Signalled once the body has returned; null before Start.
  HANDLE ExitEvent() const { return exitEvent_; }

  // Waits up to timeoutMs for the body to return. True when it has (or never ran). A thread that
  // does not end in time keeps its handles: they are not closed under a running thread.
  bool Join(DWORD timeoutMs);
  bool Running() const;

 private:
  static DWORD WINAPI Trampoline(LPVOID self);

  Body body_ = nullptr;
  void* object_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE exitEvent_ = nullptr;
  mutable LONG started_ = 0;
  mutable LONG stopRequested_ = 0;
};

}  // namespace platform
