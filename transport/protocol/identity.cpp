#include "transport/protocol/identity.h"

#include <algorithm>

namespace escpos {
namespace {

// Fixed key mixed into every answer; changing it breaks every printer already answering.
constexpr uint8_t kKey[8] = {0x5A, 0xC3, 0x1E, 0x96, 0x3B, 0xE7, 0x42, 0x8D};

// FNV-1a over key, answer index and the random bytes: every answer byte depends on every
// random byte, and a printer that merely echoes the challenge cannot pass.
uint8_t AnswerByte(size_t index, const uint8_t* random) {
  uint32_t h = 2166136261u;
  auto mix = [&h](uint8_t b) {
    h ^= b;
    h *= 16777619u;
  };
  for (uint8_t k : kKey) mix(k);
  mix(static_cast<uint8_t>(index));
  for (size_t i = 0; i < kIdentityRandomSize; ++i) mix(random[i]);
  return static_cast<uint8_t>((h >> 24) ^ (h >> 8) ^ h);
}

constexpr uint8_t kHeader[6] = {0x1D, 0x28, 0x48, 0x04, 0x00, kIdentityFunction};

}  // namespace

IdentityChallenge MakeIdentityChallenge(const uint8_t random[kIdentityRandomSize]) {
  IdentityChallenge c{};
  std::copy(kHeader, kHeader + sizeof kHeader, c.begin());
  std::copy(random, random + kIdentityRandomSize, c.begin() + sizeof kHeader);
  return c;
}

bool IsIdentityChallenge(const uint8_t* bytes, size_t count) {
  return count == kIdentityChallengeSize && std::equal(kHeader, kHeader + sizeof kHeader, bytes);
}

IdentityAnswer ExpectedIdentityAnswer(const IdentityChallenge& challenge) {
  IdentityAnswer a{};
  const uint8_t* random = challenge.data() + sizeof kHeader;
  for (size_t i = 0; i < kIdentityAnswerSize; ++i) a[i] = AnswerByte(i, random);
  return a;
}

IdentityReply MakeIdentityReply(const IdentityChallenge& challenge) {
  IdentityReply r{};
  const IdentityAnswer a = ExpectedIdentityAnswer(challenge);
  r[0] = kIdentityReplyHeader;
  r[1] = kIdentityFunction;
  std::copy(a.begin(), a.end(), r.begin() + 2);
  r[kIdentityReplySize - 1] = 0x00;
  return r;
}

bool FindIdentityAnswer(const uint8_t* collected, size_t count, const IdentityAnswer& expected) {
  if (collected == nullptr || count < kIdentityAnswerSize) return false;
  return std::search(collected, collected + count, expected.begin(), expected.end()) !=
         collected + count;
}

}  // namespace escpos
