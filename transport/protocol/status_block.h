#pragma once
// The automatic-status-back block's vocabulary, held once for every decoder (status_read.h and
// the transports' own readings beside it): the four-byte block a b c d, its normal form, the
// first bytes of an online printer, the faults an online block clears, and the drawer vote over
// the blocks of one read. Portable.
#include <cstddef>
#include <cstdint>

namespace escpos {

// The normal form: b = 0 and (c, d) is (00, 00), (00, 0F) or (03, 0F).
inline bool IsNormalStatusBlock(const uint8_t* block) {
  const uint8_t b = block[1], c = block[2], d = block[3];
  return b == 0 &&
         ((c == 0x00 && d == 0x00) || (c == 0x00 && d == 0x0F) || (c == 0x03 && d == 0x0F));
}

// First bytes: online with connector pin 3 low (10) or high (14); cover open (38, 3C).
constexpr uint8_t kOnlinePinLow = 0x10, kOnlinePinHigh = 0x14;
inline bool IsOnlineBlockStart(uint8_t a) { return a == kOnlinePinLow || a == kOnlinePinHigh; }
inline bool IsCoverOpenBlockStart(uint8_t a) { return a == 0x38 || a == 0x3C; }
// Paper end in a block that is not of the normal form: c = 0F with a = 18 or 1C.
inline bool IsPaperEndBlock(uint8_t a, uint8_t c) { return c == 0x0F && (a == 0x18 || a == 0x1C); }
// Paper near end of an online printer in a block that is not of the normal form: c = 03.
inline bool IsNearEndOnlineBlock(uint8_t a, uint8_t c) {
  return c == 0x03 && IsOnlineBlockStart(a);
}

// What an online block clears: cover open, paper end, offline. A printer-side flag set with
// more members (a power-off flag) clears those itself.
template <class Flags>
void ClearStatusFaults(Flags& f) {
  f.coverOpen = 0;
  f.paperEnd = 0;
  f.offline = 0;
}

// The drawer by majority over the first bytes of a read's blocks: more 10 (pin 3 low) than 14
// is Open, more 14 Closed, as many Tie (the state stays and a fresh block is asked for).
enum class DrawerVote { None, Open, Closed, Tie };
struct DrawerTally {
  int pinLow = 0;
  int pinHigh = 0;
  void Count(uint8_t a) {
    if (a == kOnlinePinLow) ++pinLow;
    if (a == kOnlinePinHigh) ++pinHigh;
  }
  DrawerVote Vote() const {
    if (pinLow > pinHigh) return DrawerVote::Open;
    if (pinHigh > pinLow) return DrawerVote::Closed;
    return DrawerVote::Tie;
  }
};

// The vote over the four-byte groups of `bytes`, walking back from the last group; None when
// there is no whole group.
DrawerVote DrawerMajorityOfGroups(const uint8_t* bytes, size_t count);

}  // namespace escpos
