// The worker threads of a service object: the stop ends every thread's trigger wait, a claim
// after a release starts over with the stop cleared, a release made on one of the object's own
// threads does not wait for itself, and runs of a body that overlap are all joined.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "runtime/worker_set.h"

namespace {

constexpr DWORD kLimitMs = 10000;

// Polls `done` until it answers true or the limit passed.
template <class F>
bool Eventually(F done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > kLimitMs) return false;
    Sleep(10);
  }
  return true;
}

bool Ended(const platform::WorkerThread& thread) {
  return thread.ExitEvent() == nullptr ||
         WaitForSingleObject(thread.ExitEvent(), kLimitMs) == WAIT_OBJECT_0;
}

struct Loop {
  opos_runtime::WorkerSet* set = nullptr;
  HANDLE trigger = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> wakes{0};
  ~Loop() { CloseHandle(trigger); }
};

void LoopBody(void* param, platform::WorkerThread& thread) {
  auto* loop = static_cast<Loop*>(param);
  thread.ConfirmStarted();
  while (loop->set->WaitTrigger(loop->trigger)) {
    ResetEvent(loop->trigger);
    ++loop->wakes;
  }
}

TEST(WorkerSet, TheStopEndsEveryWaitAndAClaimStartsOver) {
  opos_runtime::WorkerSet set(kLimitMs);
  Loop first, second;
  first.set = second.set = &set;
  platform::WorkerThread a, b;
  for (int claim = 1; claim <= 2; ++claim) {
    set.Reset();
    ASSERT_TRUE(set.Start(a, &LoopBody, &first));
    ASSERT_TRUE(set.Start(b, &LoopBody, &second));
    SetEvent(first.trigger);
    SetEvent(second.trigger);
    // After a release the stop must not end the next claim's threads before their work.
    ASSERT_TRUE(Eventually([&] { return first.wakes == claim && second.wakes == claim; }))
        << "claim " << claim;
    EXPECT_FALSE(set.Stopping());
    set.SignalStop();
    EXPECT_TRUE(Ended(a) && Ended(b)) << "claim " << claim << ": a thread missed the stop";
    set.Join();
  }
}

struct Releaser {
  opos_runtime::WorkerSet* set = nullptr;
  platform::WorkerThread* self = nullptr;
  std::atomic<bool> joined{false};
};

// Stands for an event thread from whose delivery the application releases the device.
void ReleaseFromInside(void* param, platform::WorkerThread& thread) {
  auto* r = static_cast<Releaser*>(param);
  thread.ConfirmStarted();
  r->set->Pause(INFINITE);
  r->set->Join(r->self);
  r->joined = true;
}

TEST(WorkerSet, AReleaseOnOneOfTheObjectsThreadsJoinsTheOthersAndNotItself) {
  opos_runtime::WorkerSet set(kLimitMs);
  Loop loop;
  loop.set = &set;
  platform::WorkerThread releaser, other;
  Releaser r{&set, &releaser};
  set.Reset();
  ASSERT_TRUE(set.Start(releaser, &ReleaseFromInside, &r));
  ASSERT_TRUE(set.Start(other, &LoopBody, &loop));
  set.SignalStop();
  ASSERT_TRUE(Ended(releaser)) << "the release waited for its own thread";
  EXPECT_TRUE(r.joined);
  EXPECT_TRUE(Ended(other));
  releaser.Join(kLimitMs);
}

struct Overlap {
  opos_runtime::WorkerSet* set = nullptr;
  std::atomic<int> running{0};
};

void OverlapBody(void* param, platform::WorkerThread& thread) {
  auto* o = static_cast<Overlap*>(param);
  ++o->running;
  thread.ConfirmStarted();
  o->set->Pause(INFINITE);
  Sleep(50);  // still inside when the stop is seen: a Join that skipped this run would show it
  --o->running;
}

TEST(WorkerSet, OverlappingRunsOfOneBodyAreAllJoined) {
  opos_runtime::WorkerSet set(kLimitMs);
  Overlap o{&set};
  set.Reset();
  set.StartOwned(&OverlapBody, &o);
  set.StartOwned(&OverlapBody, &o);
  ASSERT_TRUE(Eventually([&] { return o.running == 2; }));
  set.SignalStop();
  set.Join();
  EXPECT_EQ(o.running, 0) << "a run was still inside after the join";
}

}  // namespace
