/*
 * Passes status-change codes through a mutex-guarded deque in arrival order: Push appends a whole
 * poll's batch, Take pops the oldest, and Clear drops every waiting code.
 */
#include "service/status_change_queue.h"

namespace printer_core {

void StatusChangeQueue::Push(const std::vector<long>& codes) {
  std::lock_guard<std::mutex> lock(mutex_);
  codes_.insert(codes_.end(), codes.begin(), codes.end());
}

bool StatusChangeQueue::Take(long* code) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (codes_.empty()) return false;
  *code = codes_.front();
  codes_.pop_front();
  return true;
}

void StatusChangeQueue::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  codes_.clear();
}

}  // namespace printer_core
