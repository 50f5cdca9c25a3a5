/*
 * Keeps the threads of a service object and ends them together. Start and Track record threads
 * owned elsewhere, StartOwned keeps threads the set creates, and Join waits on both lists and
 * empties them. All threads share one stop flag and one manual-reset event. Reset clears both, and
 * WaitTrigger reads the flag after any wake.
 */
#include "runtime/worker_set.h"

#include <algorithm>

namespace opos_runtime {

WorkerSet::WorkerSet(DWORD startLimitMs)
    : startLimitMs_(startLimitMs), stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WorkerSet::~WorkerSet() {
  if (stopEvent_) CloseHandle(stopEvent_);
}

void WorkerSet::Reset() {
  stop_ = 0;
  ResetEvent(stopEvent_);
}

void WorkerSet::Track(platform::WorkerThread& thread) {
  if (std::find(started_.begin(), started_.end(), &thread) == started_.end())
    started_.push_back(&thread);
}

bool WorkerSet::Start(platform::WorkerThread& thread, platform::WorkerThread::Body body,
                      void* object) {
  Track(thread);
  return thread.Start(body, object, startLimitMs_);
}

void WorkerSet::StartOwned(platform::WorkerThread::Body body, void* object) {
  for (auto it = owned_.begin(); it != owned_.end();)
    it = (*it)->Join(0) ? owned_.erase(it) : it + 1;
  auto thread = std::make_unique<platform::WorkerThread>();
  // The thread is kept even when its start confirmation failed, as long as it is still running, so
  // that Join waits for it.
  if (thread->Start(body, object, startLimitMs_) || thread->Running())
    owned_.push_back(std::move(thread));
}

bool WorkerSet::WaitTrigger(HANDLE trigger, DWORD timeoutMs) const {
  const HANDLE handles[] = {trigger, stopEvent_};
  // The wait's result is ignored: a wake by the trigger, by the stop or by the timeout all end in
  // reading the flag.
  WaitForMultipleObjects(2, handles, FALSE, timeoutMs);
  return !Stopping();
}

void WorkerSet::Join(const platform::WorkerThread* skip) {
  for (platform::WorkerThread* t : started_)
    if (t != skip) t->Join(INFINITE);
  started_.clear();
  for (auto& t : owned_) t->Join(INFINITE);
  owned_.clear();
}

}  // namespace opos_runtime
