/*
 * Holds claim-probe requests in a ring of kKept slots: Asked appends at the tail, and Answered
 * takes from the head, dropping requests asked more than lateMs before the reply.
 */
#include "transport/port/claim_replies.h"

namespace ports {

void ClaimReplies::Asked(int question, uint32_t tick) {
  // When the ring is full, the oldest request is dropped as lost to make room.
  if (count_ == kKept) {
    head_ = (head_ + 1) % kKept;
    --count_;
  }
  requests_[(head_ + count_) % kKept] = Request{question, tick};
  ++count_;
}

int ClaimReplies::Answered(uint32_t tick, uint32_t lateMs) {
  while (count_ > 0) {
    const Request r = requests_[head_];
    head_ = (head_ + 1) % kKept;
    --count_;
    // Tick arithmetic wraps as the millisecond counter does.
    if (static_cast<uint32_t>(tick - r.tick) <= lateMs) return r.question;
  }
  return -1;
}

}  // namespace ports
