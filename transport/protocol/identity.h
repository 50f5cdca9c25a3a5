#pragma once
// The claim-time identity handshake shared by the transports and the simulated printer.
//
// Challenge (9 bytes): GS ( H pL pH fn r1 r2 r3 = 1D 28 48 04 00 69 r1 r2 r3.
//   GS ( H is a command every supported printer parses (the transaction flush uses its function
//   48); pL pH = 4 makes a standard printer consume exactly the 9 bytes, and function 0x69 is
//   one no standard printer defines, so it ignores the data: nothing is printed or changed.
//   The function byte must stay fixed, which leaves three bytes for the random part.
// Answer (8 bytes on the wire): 37 69 a1 a2 a3 a4 a5 00, shaped like the printer's other
//   header-to-NUL replies; a1..a5 follow from r1..r3 and a fixed key (ExpectedAnswer).
// A standard printer answers nothing, so the handshake fails with no harm done.
#include <array>
#include <cstddef>
#include <cstdint>

namespace escpos {

constexpr size_t kIdentityChallengeSize = 9;
constexpr size_t kIdentityRandomSize = 3;
constexpr size_t kIdentityAnswerSize = 5;
constexpr size_t kIdentityReplySize = 8;
constexpr uint8_t kIdentityFunction = 0x69;
constexpr uint8_t kIdentityReplyHeader = 0x37;

using IdentityChallenge = std::array<uint8_t, kIdentityChallengeSize>;
using IdentityAnswer = std::array<uint8_t, kIdentityAnswerSize>;
using IdentityReply = std::array<uint8_t, kIdentityReplySize>;

// The challenge carrying the given random bytes.
IdentityChallenge MakeIdentityChallenge(const uint8_t random[kIdentityRandomSize]);

// True when the 9 bytes have the challenge's fixed shape (the simulated printer's test).
bool IsIdentityChallenge(const uint8_t* bytes, size_t count);

// The five bytes a genuine printer derives from the challenge's random bytes.
IdentityAnswer ExpectedIdentityAnswer(const IdentityChallenge& challenge);

// The whole reply a genuine printer sends.
IdentityReply MakeIdentityReply(const IdentityChallenge& challenge);

// Searches the collected bytes for the expected answer anywhere in them, so that stale status
// bytes received in front of the reply do not fail a good printer.
bool FindIdentityAnswer(const uint8_t* collected, size_t count, const IdentityAnswer& expected);

}  // namespace escpos
