// WorkerSet: the worker threads of one service object and what ends them. One stop flag and one
// stop event (manual reset) serve every thread the object runs, its event thread included: a
// thread waits on the event next to its own triggers and reads the flag once it wakes. The
// event lives as long as the object: a claim clears both, a release raises both and joins every
// thread started since the claim.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/worker_thread.h"

namespace opos_runtime {

class WorkerSet {
 public:
  // `startLimitMs`: how long a thread may take to confirm its start before the claim fails.
  explicit WorkerSet(DWORD startLimitMs);
  ~WorkerSet();
  WorkerSet(const WorkerSet&) = delete;
  WorkerSet& operator=(const WorkerSet&) = delete;

  // At the claim: the flag and the event are cleared.
  void Reset();

  // Starts `body` on `thread` with `object` as its parameter and waits for its confirmation;
  // the thread is joined by the next Join.
  bool Start(platform::WorkerThread& thread, platform::WorkerThread::Body body, void* object);
  // Start on a thread of the set's own, for a body that may run more than once at a time (each
  // run keeps its own exit event, so a later run is never taken for an earlier one). Runs that
  // have ended are let go first.
  void StartOwned(platform::WorkerThread::Body body, void* object);
  // Tells the set that `thread` was started elsewhere (the event runtime's thread).
  void Track(platform::WorkerThread& thread);

  // The flag alone: threads that look see it, none is woken.
  void RequestStop() { stop_ = 1; }
  // The flag and the event: every wait on the event ends.
  void SignalStop() {
    stop_ = 1;
    SetEvent(stopEvent_);
  }
  bool Stopping() const { return stop_ != 0; }
  HANDLE StopEvent() const { return stopEvent_; }

  // Waits for `trigger` or the stop event; false when the object is stopping.
  bool WaitTrigger(HANDLE trigger, DWORD timeoutMs = INFINITE) const;
  // A pause that the stop ends early; true when the stop ended it.
  bool Pause(DWORD ms) const { return WaitForSingleObject(stopEvent_, ms) == WAIT_OBJECT_0; }

  // Joins every thread started since the claim, `skip` excepted (the caller's own thread, which
  // ends by itself once it returns to its loop and sees the stop).
  void Join(const platform::WorkerThread* skip = nullptr);

 private:
  const DWORD startLimitMs_;
  std::atomic<long> stop_{0};
  HANDLE stopEvent_ = nullptr;
  std::vector<platform::WorkerThread*> started_;
  std::vector<std::unique_ptr<platform::WorkerThread>> owned_;
};

}  // namespace opos_runtime
