/*
 * A mutex-guarded FIFO of event records with a purge mode. ArmPurge counts the queued output
 * records (Error and OutputComplete). While the purge is armed, TakeForDelivery discards records
 * of any type from the front until that many output records are gone. For example, with
 * [StatusUpdate, OutputComplete, DirectIO, Error, StatusUpdate] the count is 2: the first four are
 * dropped and the last StatusUpdate is returned.
 */
#include "runtime/event_queue.h"

namespace opos_runtime {

bool EventQueue::IsOutputRecord(const COPOSEvent& record) {
  return record.EventType == EVENT_ERROR || record.EventType == EVENT_OUTPUTCOMPLETE;
}

bool EventQueue::Push(std::unique_ptr<COPOSEvent> record) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool wasEmpty = records_.empty();
  // A null record is not queued, but the answer still reports whether the queue was empty.
  if (record) records_.push_back(std::move(record));
  return wasEmpty;
}

std::unique_ptr<COPOSEvent> EventQueue::TakeForDelivery(bool* emptyAfter) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::unique_ptr<COPOSEvent> taken;
  while (!records_.empty()) {
    taken = std::move(records_.front());
    records_.pop_front();
    if (!purge_) break;
    // Records that are not output records are discarded too while the purge is armed.
    if (IsOutputRecord(*taken) && --purgeCount_ <= 0) purge_ = false;
    taken.reset();
  }
  // Null is returned when the queue was empty or every remaining record was purged.
  if (emptyAfter) *emptyAfter = records_.empty();
  return taken;
}

long EventQueue::ArmPurge() {
  std::lock_guard<std::mutex> lock(mutex_);
  long count = 0;
  for (const auto& r : records_)
    if (IsOutputRecord(*r)) ++count;
  purgeCount_ = count;
  // With no output records queued, the purge stays off.
  purge_ = count > 0;
  return count;
}

bool EventQueue::PurgeArmed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return purge_;
}

bool EventQueue::Empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.empty();
}

void EventQueue::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
  purge_ = false;
  purgeCount_ = 0;
}

}  // namespace opos_runtime
