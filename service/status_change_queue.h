// Status-change codes on their way from the poll thread to the status handler. Codes are kept
// in order and none is lost however slowly the handler runs; the owner pairs the queue with
// its own wake-up signal.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

namespace printer_core {

class StatusChangeQueue {
 public:
  void Push(const std::vector<long>& codes);
  // The oldest code; false when none waits.
  bool Take(long* code);
  void Clear();

 private:
  std::mutex mutex_;
  std::deque<long> codes_;
};

}  // namespace printer_core
