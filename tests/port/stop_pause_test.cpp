// The status thread's pause: it lasts its time unless stopped, a stop ends it at once (also one
// that came just before the pause began), and a reset makes it pause again. Both ways of
// waiting: the condition variable and the event of Windows versions without one.
#include <windows.h>

#include <gtest/gtest.h>

#include "transport/port/stop_pause.h"

namespace {

using ports::StopPause;

class StopPauseTest : public ::testing::TestWithParam<StopPause::Wait> {};

DWORD TimedPause(StopPause& pause, DWORD ms, bool* stopped) {
  const DWORD start = GetTickCount();
  *stopped = pause.Pause(ms);
  return GetTickCount() - start;
}

struct StopLater {
  StopPause* pause;
  DWORD afterMs;
};

DWORD WINAPI StopAfter(LPVOID param) {
  auto* s = static_cast<StopLater*>(param);
  Sleep(s->afterMs);
  s->pause->Stop();
  return 0;
}

TEST_P(StopPauseTest, LastsItsTimeUnlessStopped) {
  StopPause pause(GetParam());
  pause.Reset();
  bool stopped = true;
  const DWORD took = TimedPause(pause, 300, &stopped);
  EXPECT_FALSE(stopped);
  EXPECT_GE(took, 200u);  // the tick count can lag by a few of its steps on a loaded machine
}

TEST_P(StopPauseTest, AStopFromAnotherThreadEndsThePauseAtOnce) {
  StopPause pause(GetParam());
  pause.Reset();
  StopLater later{&pause, 200};
  HANDLE thread = CreateThread(nullptr, 0, StopAfter, &later, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  bool stopped = false;
  const DWORD took = TimedPause(pause, 30000, &stopped);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 30000)) << "the helper thread hung";
  CloseHandle(thread);
  EXPECT_TRUE(stopped);
  EXPECT_LT(took, 10000u);  // a stop that is not heard would wait the whole 30 s
}

TEST_P(StopPauseTest, AStopBeforeThePauseAndAResetAfterIt) {
  StopPause pause(GetParam());
  pause.Reset();
  pause.Stop();
  bool stopped = false;
  EXPECT_LT(TimedPause(pause, 30000, &stopped), 10000u);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(pause.Pause(30000));  // stays stopped

  // The earlier stop no longer ends it. Wine's tick count can lag its waits by a few ticks on
  // a loaded machine, so the bound only tells a pause from one that returned at once.
  pause.Reset();
  EXPECT_GE(TimedPause(pause, 100, &stopped), 50u);
  EXPECT_FALSE(stopped);
}

// A nudge ends the pause running now (or the next one) without stopping: the pauses after it
// last their time again. A stop after a nudge still ends every pause.
TEST_P(StopPauseTest, ANudgeEndsOnePauseWithoutStopping) {
  StopPause pause(GetParam());
  pause.Reset();
  pause.Nudge();  // before the pause: the next one ends at once
  bool stopped = true;
  EXPECT_LT(TimedPause(pause, 30000, &stopped), 10000u);
  EXPECT_FALSE(stopped);
  EXPECT_GE(TimedPause(pause, 1000, &stopped), 500u) << "the nudge ended more than one pause";
  EXPECT_FALSE(stopped);

  struct Nudger {
    StopPause* pause;
    static DWORD WINAPI Run(LPVOID p) {
      Sleep(200);
      static_cast<Nudger*>(p)->pause->Nudge();
      return 0;
    }
  } nudger{&pause};
  HANDLE thread = CreateThread(nullptr, 0, &Nudger::Run, &nudger, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_LT(TimedPause(pause, 30000, &stopped), 10000u);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 30000)) << "the helper thread hung";
  CloseHandle(thread);
  EXPECT_FALSE(stopped);

  pause.Nudge();
  pause.Stop();
  EXPECT_TRUE(pause.Pause(30000));
  EXPECT_TRUE(pause.Pause(30000));
}

INSTANTIATE_TEST_SUITE_P(Waits, StopPauseTest,
                         ::testing::Values(StopPause::Wait::Best, StopPause::Wait::EventOnly),
                         [](const ::testing::TestParamInfo<StopPause::Wait>& info) {
                           return info.param == StopPause::Wait::Best ? "ConditionVariable"
                                                                      : "Event";
                         });

}  // namespace
