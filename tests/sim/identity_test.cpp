/*
 * Checks the identity handshake helpers. A challenge is a counted GS ( H command built from random
 * bytes, and the expected answer depends on the whole challenge. A reply carries that answer
 * between a header and a NUL, and FindIdentityAnswer looks for the answer anywhere in bytes
 * collected from a port. Challenge builds every challenge the tests use, so each test starts from
 * three chosen random bytes.
 */
#include "transport/protocol/identity.h"

#include <gtest/gtest.h>

#include <vector>

namespace escpos {
namespace {

IdentityChallenge Challenge(uint8_t a, uint8_t b, uint8_t c) {
  const uint8_t random[kIdentityRandomSize] = {a, b, c};
  return MakeIdentityChallenge(random);
}

TEST(IdentityChallenge, IsACountedCommandThatCoversAllNineBytes) {
  const IdentityChallenge c = Challenge(0x10, 0x04, 0x01);
  // GS ( H with pL pH naming exactly the bytes that follow, so a printer that does not know the
  // function skips all of them, even random bytes that look like a real-time request.
  EXPECT_EQ(c[0], 0x1D);
  EXPECT_EQ(c[1], 0x28);
  EXPECT_EQ(c[2], 0x48);
  // pL and pH form a little-endian count; for the nine-byte challenge it must be 4, the function
  // byte plus the three random bytes.
  EXPECT_EQ(size_t(c[3] | (c[4] << 8)), kIdentityChallengeSize - 5);
  EXPECT_EQ(c[5], kIdentityFunction);
  EXPECT_NE(c[5], 0x30);  // functions 48 and 49 exist (process ID, offline response)
  EXPECT_NE(c[5], 0x31);
  // The random bytes follow unchanged, and 10 04 01 is picked because it looks like DLE EOT 1.
  EXPECT_EQ(std::vector<uint8_t>(c.begin() + 6, c.end()), (std::vector<uint8_t>{0x10, 0x04, 0x01}));
  EXPECT_TRUE(IsIdentityChallenge(c.data(), c.size()));
}

TEST(IdentityChallenge, OtherCommandsAreNotChallenges) {
  const uint8_t pid[] = {0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30, 0x46, 0x46, 0x46, 0x46};
  const uint8_t otherFunction[] = {0x1D, 0x28, 0x48, 0x04, 0x00, 0x30, 1, 2, 3};
  const IdentityChallenge c = Challenge(1, 2, 3);
  EXPECT_FALSE(IsIdentityChallenge(pid, sizeof pid));
  EXPECT_FALSE(IsIdentityChallenge(otherFunction, sizeof otherFunction));
  // One byte short is rejected, so the length is part of the check, not only the leading bytes.
  EXPECT_FALSE(IsIdentityChallenge(c.data(), c.size() - 1));
}

TEST(IdentityAnswer, EveryRandomByteChangesTheAnswer) {
  const IdentityAnswer base = ExpectedIdentityAnswer(Challenge(0x00, 0x00, 0x00));
  for (size_t position = 0; position < kIdentityRandomSize; ++position) {
    // The lowest bit, the top bit and every bit set are each tried at every position against the
    // challenge with zero random bytes.
    for (uint8_t value : {0x01, 0x80, 0xFF}) {
      uint8_t r[kIdentityRandomSize] = {0, 0, 0};
      r[position] = value;
      EXPECT_NE(ExpectedIdentityAnswer(MakeIdentityChallenge(r)), base)
          << "position " << position << " value " << int(value);
    }
  }
}

TEST(IdentityAnswer, IsStableAndNotAnEcho) {
  const IdentityChallenge c = Challenge(0x41, 0x42, 0x43);
  EXPECT_EQ(ExpectedIdentityAnswer(c), ExpectedIdentityAnswer(Challenge(0x41, 0x42, 0x43)));
  const IdentityAnswer a = ExpectedIdentityAnswer(c);
  // The answer must not occur inside the challenge itself, so a port that echoes what it was sent
  // cannot pass.
  EXPECT_FALSE(FindIdentityAnswer(c.data(), c.size(), a));
}

TEST(IdentityReply, CarriesTheAnswerBetweenHeaderAndNul) {
  const IdentityChallenge c = Challenge(7, 8, 9);
  const IdentityReply r = MakeIdentityReply(c);
  const IdentityAnswer a = ExpectedIdentityAnswer(c);
  EXPECT_EQ(r[0], kIdentityReplyHeader);
  EXPECT_EQ(r[1], kIdentityFunction);
  // Bytes 2 to 6 hold the five answer bytes, which makes the reply eight bytes long.
  EXPECT_EQ(IdentityAnswer({r[2], r[3], r[4], r[5], r[6]}), a);
  EXPECT_EQ(r[7], 0x00);
}

TEST(FindIdentityAnswer, SearchesTheCollectedBytes) {
  const IdentityChallenge c = Challenge(0x99, 0x01, 0x7E);
  const IdentityAnswer a = ExpectedIdentityAnswer(c);
  const IdentityReply r = MakeIdentityReply(c);
  std::vector<uint8_t> reply(r.begin(), r.end());
  auto with = [&](std::vector<uint8_t> front, std::vector<uint8_t> body,
                  std::vector<uint8_t> back) {
    front.insert(front.end(), body.begin(), body.end());
    front.insert(front.end(), back.begin(), back.end());
    return front;
  };
  std::vector<uint8_t> wrong = reply;
  // Index 4 is the answer's third byte; flipping its lowest bit must make the search fail.
  wrong[4] ^= 0x01;
  std::vector<uint8_t> cut(reply.begin(), reply.begin() + 6);  // the answer's last byte missing
  // A false start: the answer's first two bytes, then the whole answer.
  std::vector<uint8_t> falseStart{a[0], a[1]};
  // The real answer starts at offset 2, so the search must try again after a two-byte partial
  // match instead of giving up.
  falseStart.insert(falseStart.end(), a.begin(), a.end());
  struct Case {
    const char* what;
    std::vector<uint8_t> collected;
    bool found;
  } cases[] = {
      {"reply alone", reply, true},
      {"stale status block in front", with({0x14, 0x00, 0x00, 0x00}, reply, {}), true},
      {"status bytes around", with({0x16, 0x12}, reply, {0x14, 0x00, 0x00, 0x00}), true},
      {"bare answer", std::vector<uint8_t>(a.begin(), a.end()), true},
      {"false start", falseStart, true},
      {"one byte wrong", wrong, false},
      {"answer cut short", cut, false},
      {"status block only", {0x14, 0x00, 0x00, 0x00, 0x14, 0x00}, false},
      {"nothing", {}, false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(FindIdentityAnswer(k.collected.data(), k.collected.size(), a), k.found) << k.what;
  }
  // A null pointer with zero length counts as nothing collected.
  EXPECT_FALSE(FindIdentityAnswer(nullptr, 0, a));
}

}  // namespace
}  // namespace escpos
