// The event runtime both service objects deliver through: records reach the owner on the thread
// that made the window, one at a time and in queue order, once both freeze gates are open; the
// owner's stop ends a delivery that the window's thread has not taken, and drops that record.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "runtime/event_runtime.h"

namespace {

constexpr DWORD kLimitMs = 10000;

struct Seen {
  std::vector<long> data;
  std::vector<DWORD> threads;
  EventRuntime* queueFromHandler = nullptr;  // queues one more record from the first delivery
};

void Record(void* owner, COPOSEvent& record) {
  auto* seen = static_cast<Seen*>(owner);
  seen->data.push_back(static_cast<CStatusUpdateEvent&>(record).Data);
  seen->threads.push_back(GetCurrentThreadId());
  if (seen->queueFromHandler && seen->data.size() == 1)
    seen->queueFromHandler->Queue(std::make_unique<CStatusUpdateEvent>(99));
}

void DrainMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Pumps this thread's messages until `count` records were delivered or the limit passed.
bool PumpUntilDelivered(const Seen& seen, size_t count) {
  const DWORD start = GetTickCount();
  while (seen.data.size() < count) {
    if (GetTickCount() - start > kLimitMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    DrainMessages();
  }
  return true;
}

class EventRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.CreateDeliveryWindow(&Record, &seen_, nullptr));
    runtime_.Reset();
    workers_.Reset();
    ASSERT_TRUE(runtime_.Start(thread_, workers_));
  }
  void TearDown() override { Stop(); }
  void Stop() {
    workers_.SignalStop();
    runtime_.Wake();
    EXPECT_TRUE(thread_.Join(kLimitMs)) << "the event thread ends on the stop";
  }

  Seen seen_;
  opos_runtime::WorkerSet workers_{kLimitMs};
  EventRuntime runtime_;
  platform::WorkerThread thread_;
};

TEST_F(EventRuntimeTest, RecordsHeldByEitherGateArriveInOrderOnTheWindowsThread) {
  // After the claim's reset both gates are shut; each opens on its own.
  runtime_.Queue(std::make_unique<CStatusUpdateEvent>(1));
  runtime_.SetControlFrozen(false);
  runtime_.Queue(std::make_unique<CStatusUpdateEvent>(2));
  runtime_.SetFrozen(true);
  runtime_.SetFrozen(false);
  runtime_.Queue(std::make_unique<CStatusUpdateEvent>(3));
  seen_.queueFromHandler = &runtime_;  // a record queued while one is being delivered comes after
  ASSERT_TRUE(PumpUntilDelivered(seen_, 4));
  EXPECT_EQ(seen_.data, (std::vector<long>{1, 2, 3, 99}));
  for (DWORD t : seen_.threads) EXPECT_EQ(t, GetCurrentThreadId());
}

TEST_F(EventRuntimeTest, TheHoldAfterAClaimEndsWithoutEndingTheApplicationsFreezes) {
  // The application freezes while the claim's hold is on; the hold's end opens only what the
  // application left open.
  const struct {
    bool control;  // COFreezeEvents, or else the FreezeEvents property
  } cases[] = {{true}, {false}};
  long data = 10;
  for (const auto& c : cases) {
    runtime_.Reset();
    seen_.data.clear();
    if (c.control) runtime_.SetControlFrozen(true);
    else runtime_.SetFrozen(true);
    runtime_.OpenGates();
    runtime_.Queue(std::make_unique<CStatusUpdateEvent>(++data));
    // A delivery would be posted to this thread at once; none comes while the freeze stands.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_POSTMESSAGE), WAIT_TIMEOUT)
        << (c.control ? "COFreezeEvents" : "FreezeEvents") << " was ended by the hold's end";
    DrainMessages();
    EXPECT_TRUE(seen_.data.empty());
    if (c.control) runtime_.SetControlFrozen(false);
    else runtime_.SetFrozen(false);
    ASSERT_TRUE(PumpUntilDelivered(seen_, 1));
    EXPECT_EQ(seen_.data, std::vector<long>{data});
  }
}

TEST_F(EventRuntimeTest, AStopEndsADeliveryTheWindowsThreadNeverTookAndDropsItsRecord) {
  runtime_.OpenGates();
  runtime_.Queue(std::make_unique<CStatusUpdateEvent>(7));
  // The event thread has handed the record to the window once its message is here; this thread
  // does not take it.
  ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kLimitMs, QS_POSTMESSAGE), WAIT_OBJECT_0);
  Stop();
  DrainMessages();  // the late message finds nothing to deliver
  EXPECT_TRUE(seen_.data.empty());
}

}  // namespace
