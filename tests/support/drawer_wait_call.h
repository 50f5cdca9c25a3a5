#pragma once
// Runs the drawer's WaitForDrawerClose on its own thread, as a till application's worker would:
// 2000 Hz, 30 ms beeps with 40 ms between them once `beepTimeout` has passed.
#include <windows.h>

#include <thread>

#include "tests/support/control_object.h"

namespace testco {

class WaitCall {
 public:
  WaitCall(ControlObject& co, long beepTimeout)
      : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this, &co, beepTimeout] {
          result_ = co.CallResultCode("WaitForDrawerClose",
                                      {DispatchArg::Long(beepTimeout), DispatchArg::Long(2000),
                                       DispatchArg::Long(30), DispatchArg::Long(40)});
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
