// The thread-start handshake, the stop request and the bounded join.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/worker_thread.h"

namespace {

constexpr DWORD kBound = 10000;  // generous: only a hung thread reaches it

// The release event is manual-reset and starts unsignalled; `ran` is bumped with
// InterlockedIncrement because the bodies run on the worker thread.
struct Worker {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  LONG ran = 0;
  DWORD threadId = 0;
  ~Worker() { CloseHandle(release); }
};

// Records its thread id before confirming, so the id is set by the time Start returns; the loop
// ends after 1000 polls of 10 ms even if no stop is ever requested.
void RunsUntilStopped(void* object, platform::WorkerThread& thread) {
  auto* worker = static_cast<Worker*>(object);
  worker->threadId = GetCurrentThreadId();
  thread.ConfirmStarted();
  for (int i = 0; i < 1000 && !thread.StopRequested(); ++i) Sleep(10);
  InterlockedIncrement(&worker->ran);
}

// Never calls ConfirmStarted and waits until the test signals `release`, so the 300 ms start bound
// in the test runs out first.
void NeverConfirms(void* object, platform::WorkerThread&) {
  auto* worker = static_cast<Worker*>(object);
  WaitForSingleObject(worker->release, kBound);
  InterlockedIncrement(&worker->ran);
}

// Returns at once without confirming; the test expects Start to report success for it anyway.
void ReturnsAtOnce(void* object, platform::WorkerThread&) {
  InterlockedIncrement(&static_cast<Worker*>(object)->ran);
}

TEST(WorkerThreadTest, StartsConfirmsStopsAndJoins) {
  Worker worker;
  platform::WorkerThread thread;
  ASSERT_TRUE(thread.Start(&RunsUntilStopped, &worker, kBound));
  EXPECT_TRUE(thread.Started());
  EXPECT_NE(worker.threadId, GetCurrentThreadId());
  // A zero-time wait returns WAIT_TIMEOUT while the body still runs, showing the exit event is not
  // yet set.
  EXPECT_EQ(WaitForSingleObject(thread.ExitEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(thread.Running());
  EXPECT_FALSE(thread.Start(&RunsUntilStopped, &worker, kBound)) << "already running";
  thread.RequestStop();
  ASSERT_TRUE(thread.Join(kBound));
  EXPECT_EQ(worker.ran, 1);
  EXPECT_FALSE(thread.Running());

  // The same helper runs the next thread after a join.
  ASSERT_TRUE(thread.Start(&RunsUntilStopped, &worker, kBound));
  // The stop request from the first run must not end the second thread before it starts working.
  EXPECT_FALSE(thread.StopRequested()) << "a new start clears the old stop request";
  thread.RequestStop();
  ASSERT_TRUE(thread.Join(kBound));
  EXPECT_EQ(worker.ran, 2);
}

TEST(WorkerThreadTest, UnconfirmedStartFailsAndTheThreadCanStillBeJoined) {
  Worker worker;
  platform::WorkerThread thread;
  EXPECT_FALSE(thread.Start(&NeverConfirms, &worker, 300));
  // Join(0) fails while the unconfirmed body is still blocked on `release`.
  EXPECT_FALSE(thread.Join(0)) << "the body is still waiting";
  HANDLE exitEvent = thread.ExitEvent();
  SetEvent(worker.release);
  ASSERT_TRUE(thread.Join(kBound));
  EXPECT_EQ(worker.ran, 1);
  (void)exitEvent;
}

TEST(WorkerThreadTest, BodyThatReturnsWithoutConfirmingDoesNotHangItsStarter) {
  Worker worker;
  platform::WorkerThread thread;
  EXPECT_TRUE(thread.Start(&ReturnsAtOnce, &worker, kBound));
  ASSERT_TRUE(thread.Join(kBound));
  EXPECT_EQ(worker.ran, 1);
  // After a completed join, joining again returns true at once.
  EXPECT_TRUE(thread.Join(0)) << "joining twice is harmless";
}

}  // namespace
