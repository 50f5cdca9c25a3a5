/*
 * Routes one-byte status replies and holds the callers' replies as mail. Requests wait in a queue,
 * oldest first, each with the tick it was written at. Expect adds a request at the tail, Deliver
 * takes the head and files a caller's byte as mail, and TakeMail drains the mail. Expect and
 * Deliver both drop stale requests first.
 */
#include "transport/port/reply_router.h"

namespace ports {

void ReplyRouter::Expire(uint32_t nowMs) {
  int keep = 0;
  for (int i = 0; i < waitingCount_; ++i) {
    // The unsigned subtraction still gives the true age after the tick count wraps: since
    // 0xFFFFFF00 and now 0x100 give 0x200.
    if (nowMs - since_[i] > kRequestLifeMs) continue;
    waiting_[keep] = waiting_[i];
    since_[keep] = since_[i];
    ++keep;
  }
  waitingCount_ = keep;
}

void ReplyRouter::Expect(ReplyOwner owner, uint32_t nowMs) {
  Expire(nowMs);
  if (owner == ReplyOwner::Caller) mailCount_ = 0;
  // When the queue is full, the oldest request is dropped to make room.
  if (waitingCount_ == kMaxWaiting) {
    for (int i = 1; i < waitingCount_; ++i) {
      waiting_[i - 1] = waiting_[i];
      since_[i - 1] = since_[i];
    }
    --waitingCount_;
  }
  waiting_[waitingCount_] = owner;
  since_[waitingCount_] = nowMs;
  ++waitingCount_;
}

void ReplyRouter::Withdraw() {
  if (waitingCount_ > 0) --waitingCount_;
}

ReplyOwner ReplyRouter::Deliver(uint8_t reply, uint32_t nowMs) {
  Expire(nowMs);
  if (waitingCount_ == 0) return ReplyOwner::None;
  const ReplyOwner owner = waiting_[0];
  for (int i = 1; i < waitingCount_; ++i) {
    waiting_[i - 1] = waiting_[i];
    since_[i - 1] = since_[i];
  }
  --waitingCount_;
  if (owner == ReplyOwner::Caller) {
    if (mailCount_ == kMaxMail) {
      for (int i = 1; i < mailCount_; ++i) mail_[i - 1] = mail_[i];
      --mailCount_;
    }
    mail_[mailCount_++] = reply;
  }
  return owner;
}

int ReplyRouter::TakeMail(uint8_t* out, int maximum) {
  int n = 0;
  for (; n < mailCount_ && n < maximum; ++n) out[n] = mail_[n];
  const int left = mailCount_ - n;
  for (int i = 0; i < left; ++i) mail_[i] = mail_[n + i];
  mailCount_ = left;
  return n;
}

void ReplyRouter::Reset() {
  waitingCount_ = 0;
  mailCount_ = 0;
}

}  // namespace ports
