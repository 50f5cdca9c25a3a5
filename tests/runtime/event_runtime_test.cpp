// The event runtime both service objects deliver through: records reach the owner on the thread
// that made the window, one at a time and in queue order, once both freeze gates are open; the
// owner's stop ends a delivery that the window's thread has not taken, and drops that record.
// A delivery waits for its own record, across a release and claim inside a handler, whichever
// of two nested deliveries ends first.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/event_runtime.h"
#include "tests/support/debugger_texts.h"

namespace {

constexpr DWORD kLimitMs = 10000;
constexpr char kHoldEnded[] = "test: the hold after an enabling ended";

struct Seen {
  std::vector<long> data;
  std::vector<DWORD> threads;
  opos_runtime::EventRuntime* queueFromHandler =
      nullptr;  // queues one more record from the first delivery
};

void Record(void* owner, opos_runtime::COPOSEvent& record) {
  auto* seen = static_cast<Seen*>(owner);
  seen->data.push_back(static_cast<opos_runtime::CStatusUpdateEvent&>(record).Data);
  seen->threads.push_back(GetCurrentThreadId());
  if (seen->queueFromHandler && seen->data.size() == 1)
    seen->queueFromHandler->Queue(std::make_unique<opos_runtime::CStatusUpdateEvent>(99));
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
  opos_runtime::EventRuntime runtime_{kHoldEnded};
  platform::WorkerThread thread_;
};

TEST_F(EventRuntimeTest, RecordsHeldByEitherGateArriveInOrderOnTheWindowsThread) {
  // After the claim's reset both gates are shut; each opens on its own.
  runtime_.Queue(std::make_unique<opos_runtime::CStatusUpdateEvent>(1));
  runtime_.SetControlFrozen(false);
  runtime_.Queue(std::make_unique<opos_runtime::CStatusUpdateEvent>(2));
  runtime_.SetFrozen(true);
  runtime_.SetFrozen(false);
  runtime_.Queue(std::make_unique<opos_runtime::CStatusUpdateEvent>(3));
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
    runtime_.Queue(std::make_unique<opos_runtime::CStatusUpdateEvent>(++data));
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

TEST_F(EventRuntimeTest, TheHoldAfterAnEnablingOpensTheGatesUnlessACallCameInIt) {
  const struct {
    const char* name;
    bool call;  // a working call (or a disabling) right after the enabling
  } cases[] = {{"quiet", false}, {"a call", true}};
  long data = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runtime_.Reset();
    seen_.data.clear();
    testco::DebuggerTexts texts;
    runtime_.Queue(std::make_unique<opos_runtime::CStatusUpdateEvent>(++data));
    runtime_.OpenGatesAfterEnabling();
    if (c.call) runtime_.CancelGateOpening();
    if (!c.call) {
      ASSERT_TRUE(PumpUntilDelivered(seen_, 1)) << "the hold never ended";
      EXPECT_EQ(seen_.data, std::vector<long>{data});
      continue;
    }
    const DWORD start = GetTickCount();
    while (texts.Times(kHoldEnded).empty() && GetTickCount() - start < kLimitMs)
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    ASSERT_FALSE(texts.Times(kHoldEnded).empty()) << "the hold's thread did not end";
    DrainMessages();
    EXPECT_TRUE(seen_.data.empty()) << "a hold cancelled by a call opened the gates";
    runtime_.OpenGates();  // as FreezeEvents FALSE would: the record was only held
    ASSERT_TRUE(PumpUntilDelivered(seen_, 1));
  }
}

TEST_F(EventRuntimeTest, AStopEndsADeliveryTheWindowsThreadNeverTookAndDropsItsRecord) {
  runtime_.OpenGates();
  runtime_.Queue(std::make_unique<opos_runtime::CStatusUpdateEvent>(7));
  // The event thread has handed the record to the window once its message is here; this thread
  // does not take it.
  ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kLimitMs, QS_POSTMESSAGE), WAIT_OBJECT_0);
  Stop();
  DrainMessages();  // the late message finds nothing to deliver
  EXPECT_TRUE(seen_.data.empty());
}

}  // namespace

// An application that releases and claims again inside an event handler: the old run's event
// thread ends on its stop while its record is still in the handler, and the new run's thread
// hands over its first record before that handler returns. Whichever of the two deliveries
// ends first, its end must neither end the new run's wait early (which drops the new record)
// nor leave that wait running after the new record was delivered.
namespace rerun {

constexpr long kOldRecord = 1;
constexpr long kNewRecord = 8;
// How long the test looks for the new run's wait ending on the old delivery: a fault shows
// within it, and a sound runtime passes whatever the machine's load.
constexpr DWORD kFaultWindowMs = 2000;

struct Run {  // one run's event thread, firing one record
  opos_runtime::CEventInterface* window = nullptr;
  long data = 0;
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> threadId{0};
  std::atomic<bool> delivered{false};
  std::atomic<bool> deliveredAtReturn{false};
  platform::WorkerThread thread;
  ~Run() {
    SetEvent(stop);
    thread.Join(kLimitMs);
    CloseHandle(stop);
    CloseHandle(returned);
  }
  bool Start() {
    return thread.Start(
        [](void* self, platform::WorkerThread& t) {
          auto* run = static_cast<Run*>(self);
          run->threadId = GetCurrentThreadId();
          t.ConfirmStarted();
          run->window->FireEvent(std::make_unique<opos_runtime::CStatusUpdateEvent>(run->data),
                                 run->stop);
          run->deliveredAtReturn = run->delivered.load();
          SetEvent(run->returned);
        },
        this, kLimitMs);
  }
};

struct Application {
  Run* oldRun = nullptr;
  Run* newRun = nullptr;
  // The handler of the old record pumps until the new record has been delivered inside it.
  bool pumpsForTheNewRecord = false;
  std::vector<long> seen;
  bool rerunReady = false;  // the new run's record waited for the window in the handler
  // Then the new run's thread is held from inside the nested delivery until the old delivery
  // has ended, as a loaded machine may schedule it late. Should it be held inside the window's
  // own lock, the old delivery cannot end: the limit lets it go then (that run proves nothing).
  HANDLE oldDeliveryEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread holder;
  ~Application() {
    SetEvent(oldDeliveryEnded);
    if (holder.joinable()) holder.join();
    CloseHandle(oldDeliveryEnded);
  }
  void HoldTheNewRunUntilTheOldDeliveryEnds() {
    const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, newRun->threadId);
    if (!thread) return;
    SuspendThread(thread);
    holder = std::thread([this, thread] {
      WaitForSingleObject(oldDeliveryEnded, kLimitMs);
      ResumeThread(thread);
      CloseHandle(thread);
    });
  }
};

void Handle(void* owner, opos_runtime::COPOSEvent& record) {
  auto* app = static_cast<Application*>(owner);
  const long data = static_cast<opos_runtime::CStatusUpdateEvent&>(record).Data;
  app->seen.push_back(data);
  if (data == kNewRecord) {
    app->newRun->delivered = true;
    if (app->pumpsForTheNewRecord) app->HoldTheNewRunUntilTheOldDeliveryEnds();
  }
  if (data != kOldRecord) return;
  // ReleaseDevice: the old run's thread ends on its stop; its record is this one, in delivery.
  SetEvent(app->oldRun->stop);
  if (!app->oldRun->thread.Join(kLimitMs)) return;
  // ClaimDevice and an enabling: the new run's thread fires its first record, whose message
  // comes to this thread while the handler still runs.
  if (!app->newRun->Start()) return;
  app->rerunReady =
      MsgWaitForMultipleObjects(0, nullptr, FALSE, kLimitMs, QS_POSTMESSAGE) == WAIT_OBJECT_0;
  if (app->pumpsForTheNewRecord && app->rerunReady) DrainMessages();
}

// The window, an old run and a new one; DeliverTheOldRecord fires the old run's record and
// delivers it, with the application's release and claim inside its handler.
struct Rerun {
  Application app;
  opos_runtime::CEventInterface window;
  Run oldRun, newRun;

  explicit Rerun(bool pumpsForTheNewRecord) {
    oldRun.window = newRun.window = &window;
    oldRun.data = kOldRecord;
    newRun.data = kNewRecord;
    app.oldRun = &oldRun;
    app.newRun = &newRun;
    app.pumpsForTheNewRecord = pumpsForTheNewRecord;
  }
  void DeliverTheOldRecord() {
    ASSERT_TRUE(window.Create(&Handle, &app, nullptr));
    ASSERT_TRUE(oldRun.Start());
    ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kLimitMs, QS_POSTMESSAGE),
              WAIT_OBJECT_0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&msg);
    SetEvent(app.oldDeliveryEnded);
    ASSERT_EQ(app.seen.front(), kOldRecord);
    ASSERT_TRUE(app.rerunReady) << "the new run handed nothing over inside the handler";
  }
  // Pumps until the new run's FireEvent returns or the limit passes.
  bool NewRunReturns() {
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(newRun.returned, 0) != WAIT_OBJECT_0) {
      if (GetTickCount() - start > kLimitMs) return false;
      MsgWaitForMultipleObjects(1, &newRun.returned, FALSE, 100, QS_ALLINPUT);
      DrainMessages();
    }
    DrainMessages();
    return true;
  }
};

}  // namespace rerun

TEST(EventInterfaceTest, ARecordFiredWhileAnEarlierRunsDeliveryIsInItsHandlerIsDelivered) {
  rerun::Rerun rerun(false);
  ASSERT_NO_FATAL_FAILURE(rerun.DeliverTheOldRecord());
  ASSERT_EQ(rerun.app.seen, std::vector<long>{rerun::kOldRecord});

  // The old delivery has ended. Before this thread takes the new record, the new run's wait
  // must go on: a wait that ended on the old delivery drops the record it was waiting for.
  if (WaitForSingleObject(rerun.newRun.returned, rerun::kFaultWindowMs) == WAIT_OBJECT_0)
    ADD_FAILURE() << "the new run's wait ended on the old run's delivery";
  EXPECT_TRUE(rerun.NewRunReturns());
  EXPECT_EQ(rerun.app.seen, (std::vector<long>{rerun::kOldRecord, rerun::kNewRecord}))
      << "the new run's record was lost";
  EXPECT_TRUE(rerun.newRun.deliveredAtReturn)
      << "FireEvent returned before its record was delivered";
}

TEST(EventInterfaceTest, ARecordDeliveredInsideAnEarlierRunsHandlerEndsItsRunsWait) {
  rerun::Rerun rerun(true);
  ASSERT_NO_FATAL_FAILURE(rerun.DeliverTheOldRecord());
  ASSERT_EQ(rerun.app.seen, (std::vector<long>{rerun::kOldRecord, rerun::kNewRecord}));
  ASSERT_TRUE(rerun.app.holder.joinable()) << "the new run's thread could not be held";

  // Both deliveries have ended, the new one first. The new run's thread, let go only now, must
  // find its record delivered: the old delivery's later end is not its.
  EXPECT_TRUE(rerun.NewRunReturns()) << "the new run still waits for a record it delivered";
  EXPECT_TRUE(rerun.newRun.deliveredAtReturn);
}
