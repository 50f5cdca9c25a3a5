#pragma once
// Who a DLE EOT reply belongs to. While the status thread reads the port, the replies to other
// callers' status requests pass through its hands; a printer answers real-time requests one
// byte each and in order, so each reply goes to the oldest request still waiting for one.
#include <cstdint>

namespace ports {

enum class ReplyOwner : uint8_t { None, StatusThread, Caller };

class ReplyRouter {
 public:
  static constexpr int kMaxWaiting = 8;
  static constexpr int kMaxMail = 16;
  // A request that got no reply for this long was lost (printer off): it waits no more.
  static constexpr uint32_t kRequestLifeMs = 2000;

  // A status request was written for `owner`; a caller's new request drops the mail that is
  // left over from earlier ones.
  void Expect(ReplyOwner owner, uint32_t nowMs);
  // The newest request was not written after all.
  void Withdraw();
  // Routes one reply byte; a caller's reply is kept as mail. None: nobody waited for it.
  ReplyOwner Deliver(uint8_t reply, uint32_t nowMs);
  // Takes the callers' replies, oldest first.
  int TakeMail(uint8_t* out, int maximum);
  void Reset();

 private:
  void Expire(uint32_t nowMs);

  ReplyOwner waiting_[kMaxWaiting] = {};
  uint32_t since_[kMaxWaiting] = {};
  int waitingCount_ = 0;
  uint8_t mail_[kMaxMail] = {};
  int mailCount_ = 0;
};

}  // namespace ports
