#pragma once
// The claim probe's requests and the replies that answer them. A printer answers each real-time
// status request with one byte, in the order asked, and the byte does not say which request it
// answers: replies are matched to requests by their order over the whole claim, not per probe
// attempt, so a late reply to an attempt that gave up is never taken for the next attempt's
// answer. A request left unanswered longer than a reply can be late counts as lost; one lost
// within that time shifts the matching by one, and a caller that asks each question again
// until it is answered loses a round to it, never takes a wrong answer. Portable.
#include <cstdint>

namespace ports {

class ClaimReplies {
 public:
  // At most this many requests wait for their replies; the oldest beyond it count as lost.
  static constexpr int kKept = 16;

  void Reset() { head_ = count_ = 0; }
  // A request was sent at `tick` (the millisecond counter, which wraps); `question` says which (the
  // caller's own numbering).
  void Asked(int question, uint32_t tick);
  // A reply came at `tick`: the question of the oldest request still waiting that was asked
  // within `lateMs` before it (older ones count as lost), -1 when none waits.
  int Answered(uint32_t tick, uint32_t lateMs);
  int Waiting() const { return count_; }

 private:
  struct Request {
    int question;
    uint32_t tick;
  };
  Request requests_[kKept] = {};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace ports
