// Matching the claim probe's replies to its requests over the whole claim: a late reply belongs
// to the request it answers, whichever attempt sent it.
#include "transport/port/claim_replies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kCover = 0, kPaper = 1;
constexpr uint32_t kLateMs = 1500;

// Runs `script`, one step 100 ms after the other: 'c' and 'p' ask the cover or the paper
// question, 'r' is a reply, '.' is 100 ms without either; the answers are the questions the
// replies were matched to.
std::vector<int> Replay(const std::string& script, uint32_t startTick = 0) {
  ports::ClaimReplies replies;
  std::vector<int> answers;
  uint32_t tick = startTick;
  for (char op : script) {
    tick += 100;
    if (op == 'c') replies.Asked(kCover, tick);
    if (op == 'p') replies.Asked(kPaper, tick);
    if (op == 'r') answers.push_back(replies.Answered(tick, kLateMs));
  }
  return answers;
}

TEST(ClaimReplies, EachReplyAnswersTheOldestRequestStillWaiting) {
  struct Case {
    const char* what;
    const char* script;
    std::vector<int> answers;
  };
  const Case cases[] = {
      {"in turn", "crpr", {kCover, kPaper}},
      // The first attempt asked for the paper and gave up before the reply; the next attempt
      // asks for the cover: the late paper reply is not the cover's answer.
      {"a paper reply late into the next attempt",
       "crp....c"
       "rr",
       {kCover, kPaper, kCover}},
      {"cover asked again before its late reply", "cc..rrpr", {kCover, kCover, kPaper}},
      {"a stray reply with nothing asked", "rcr", {-1, kCover}},
      // A printer switched on late answers only what it was asked since: what it never got
      // does not hold the matching back once it is older than a reply can be late.
      {"requests of a silent printer age out",
       "cccc"
       "................"
       "cr"
       "pr",
       {kCover, kPaper}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answers, Replay(c.script)) << c.what;
    // The millisecond counter may wrap in the middle of a claim.
    EXPECT_EQ(c.answers, Replay(c.script, 0xFFFFFFFFu - 450)) << c.what << ", counter wrapping";
  }
}

// A request the printer never answered shifts the matching: the reply to the second cover
// request answers the first (the same question), and the paper reply that follows meets the
// second cover request, which the caller ignores and asks the paper again.
TEST(ClaimReplies, ALostRequestCostsOneRoundAndNoWrongAnswer) {
  EXPECT_EQ((std::vector<int>{kCover, kCover, kPaper}), Replay("ccr"
                                                               "pr"
                                                               "pr"));
}

TEST(ClaimReplies, KeepsTheNewestRequestsWhenTooManyWait) {
  ports::ClaimReplies replies;
  for (int i = 0; i < ports::ClaimReplies::kKept; ++i) replies.Asked(kCover, 10);
  replies.Asked(kPaper, 10);
  EXPECT_EQ(ports::ClaimReplies::kKept, replies.Waiting());
  for (int i = 0; i + 1 < ports::ClaimReplies::kKept; ++i)
    EXPECT_EQ(kCover, replies.Answered(20, kLateMs));
  EXPECT_EQ(kPaper, replies.Answered(20, kLateMs));
  EXPECT_EQ(-1, replies.Answered(20, kLateMs));
  replies.Asked(kPaper, 30);
  replies.Reset();
  EXPECT_EQ(0, replies.Waiting());
}

}  // namespace
