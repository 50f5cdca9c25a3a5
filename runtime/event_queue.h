// The service object's queue of event records, first in first out, with the purge that
// ClearOutput arms: the next queued Error and OutputComplete records are dropped, and every
// other record taken while the purge stands goes with them. The owner pairs the queue with its
// own wake-up signal. Portable: no Windows header.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "runtime/opos_event.h"

namespace opos_runtime {

class EventQueue {
 public:
  // Appends; answers whether the queue was empty before.
  bool Push(std::unique_ptr<COPOSEvent> record);

  // The oldest record to deliver. Records the purge drops are deleted on the way; null when
  // nothing is left to deliver. *emptyAfter tells whether the queue is now empty.
  std::unique_ptr<COPOSEvent> TakeForDelivery(bool* emptyAfter);

  // Arms the purge for the Error and OutputComplete records queued now. With none queued
  // nothing is armed (a purge of zero records would never end). Answers the count.
  long ArmPurge();
  bool PurgeArmed() const;

  bool Empty() const;
  void Clear();  // deletes every record and disarms the purge

 private:
  static bool IsOutputRecord(const COPOSEvent& record);

  mutable std::mutex mutex_;
  std::deque<std::unique_ptr<COPOSEvent>> records_;
  bool purge_ = false;
  long purgeCount_ = 0;
};

}  // namespace opos_runtime
