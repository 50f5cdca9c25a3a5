// Routing of DLE EOT replies between the status thread's own requests and other callers'.
#include <gtest/gtest.h>

#include <vector>

#include "transport/port/reply_router.h"

using ports::ReplyOwner;
using ports::ReplyRouter;

namespace {

std::vector<uint8_t> Mail(ReplyRouter& r) {
  uint8_t buf[32];
  const int n = r.TakeMail(buf, sizeof buf);
  return std::vector<uint8_t>(buf, buf + n);
}

TEST(ReplyRouter, EachReplyGoesToTheOldestWaitingRequest) {
  struct Step {
    char op;
    ReplyOwner owner;
    uint8_t reply;
    ReplyOwner routed;
  };
  // e = expect(owner), d = deliver(reply) -> routed
  const Step steps[] = {
      {'e', ReplyOwner::StatusThread, 0, ReplyOwner::None},
      {'e', ReplyOwner::Caller, 0, ReplyOwner::None},
      // The status thread's reply comes first and must not reach the caller.
      {'d', ReplyOwner::None, 0x12, ReplyOwner::StatusThread},
      {'d', ReplyOwner::None, 0x16, ReplyOwner::Caller},
      // Nobody waits any more: a stray reply goes nowhere.
      {'d', ReplyOwner::None, 0x12, ReplyOwner::None},
  };
  ReplyRouter r;
  for (const auto& s : steps) {
    if (s.op == 'e') r.Expect(s.owner, 100);
    else EXPECT_EQ(r.Deliver(s.reply, 110), s.routed) << std::hex << int(s.reply);
  }
  EXPECT_EQ(Mail(r), std::vector<uint8_t>({0x16}));
  EXPECT_TRUE(Mail(r).empty()) << "mail is taken once";
}

TEST(ReplyRouter, LostRequestsExpireAndOldMailGoesWithANewRequest) {
  ReplyRouter r;
  r.Expect(ReplyOwner::StatusThread, 0);  // the printer was off: never answered
  r.Expect(ReplyOwner::Caller, 0);
  r.Expect(ReplyOwner::Caller, 5000);
  // Only the request that is still alive is answered.
  EXPECT_EQ(r.Deliver(0x16, 5010), ReplyOwner::Caller);
  EXPECT_EQ(r.Deliver(0x12, 5020), ReplyOwner::None);
  EXPECT_EQ(Mail(r), std::vector<uint8_t>({0x16}));

  r.Expect(ReplyOwner::Caller, 6000);
  r.Deliver(0x12, 6010);
  r.Expect(ReplyOwner::Caller, 7000);  // the answer to the first was never taken
  r.Deliver(0x16, 7010);
  EXPECT_EQ(Mail(r), std::vector<uint8_t>({0x16}));
}

TEST(ReplyRouter, AWithdrawnRequestWaitsForNothing) {
  ReplyRouter r;
  r.Expect(ReplyOwner::Caller, 0);
  r.Expect(ReplyOwner::StatusThread, 0);
  r.Withdraw();
  EXPECT_EQ(r.Deliver(0x12, 10), ReplyOwner::Caller);
  EXPECT_EQ(r.Deliver(0x12, 10), ReplyOwner::None);
}

}  // namespace
