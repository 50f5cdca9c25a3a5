#pragma once
// Runs the drawer's WaitForDrawerClose on its own thread, as a till application's worker would:
// 2000 Hz, 30 ms beeps with 40 ms between them once `beepTimeout` has passed, unless told other.
#include <windows.h>

#include <thread>

#include "tests/support/control_object.h"

namespace testco {

class WaitCall {
 public:
  WaitCall(ControlObject& co, long beepTimeout, long frequency = 2000, long duration = 30,
           long delay = 40)
      : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        thread_([this, &co, beepTimeout, frequency, duration, delay] {
          result_ = co.CallResultCode("WaitForDrawerClose",
                                      {DispatchArg::Long(beepTimeout), DispatchArg::Long(frequency),
                                       DispatchArg::Long(duration), DispatchArg::Long(delay)});
          SetEvent(done_);
        }) {}
  ~WaitCall() {
    thread_.join();
    CloseHandle(done_);
  }
  WaitCall(const WaitCall&) = delete;
  WaitCall& operator=(const WaitCall&) = delete;

  bool Finished(DWORD ms) { return WaitForSingleObject(done_, ms) == WAIT_OBJECT_0; }
  long result() const { return result_; }

 private:
  HANDLE done_;
  long result_ = -1;
  std::thread thread_;
};

}  // namespace testco
