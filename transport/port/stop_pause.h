#pragma once
// The status thread's pauses (between passes, after a request), which a stop ends at once.
// Where Windows has condition variables (Vista and later) a pause waits on one, under the lock
// that a stop takes, with no kernel event of its own; older Windows waits on an event.
#include <windows.h>

#include <atomic>

namespace ports {

class StopPause {
 public:
  enum class Wait { Best, EventOnly };  // EventOnly: as on Windows without condition variables

  explicit StopPause(Wait how = Wait::Best);
  ~StopPause();
  StopPause(const StopPause&) = delete;
  StopPause& operator=(const StopPause&) = delete;

  // Before a thread that pauses starts: not stopped.
  void Reset();
  // Ends the pause running now and every later one, until the next Reset.
  void Stop();
  // Ends the pause running now, or the next one, without stopping: there is work at once.
  void Nudge();
  // Pauses up to `ms`, less when stopped or nudged. True when stopped.
  bool Pause(DWORD ms);

 private:
  bool useCondition_;
  CRITICAL_SECTION lock_;
  void* condition_ = nullptr;  // a CONDITION_VARIABLE: one pointer, zero when unused
  HANDLE event_ = nullptr;     // without condition variables; Sleep in steps without it too
  std::atomic<LONG> stopped_{0};
  std::atomic<LONG> nudged_{0};  // a Nudge not yet taken by a pause
};

}  // namespace ports
