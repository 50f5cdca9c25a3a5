#include "transport/parallel/parallel_status.h"

namespace parallel {
namespace {

constexpr uint8_t kPinLowOnline = 0x10, kPinHighOnline = 0x14;
constexpr uint8_t kIdFirst = 0x37, kIdSixth = 0x46;   // '7' ... 'F'
constexpr size_t kIdReply = 7;

bool Online(uint8_t a) { return a == kPinLowOnline || a == kPinHighOnline; }
bool CoverOpenBlock(uint8_t a) { return a == 0x38 || a == 0x3C; }

void SetCoverOpen(Flags& f) {
  f.coverOpen = 1;
  f.paperEnd = 0;
  f.offline = 1;
  f.powerOff = 0;
}

void ClearFaults(Flags& f) {
  f.coverOpen = 0;
  f.paperEnd = 0;
  f.offline = 0;
  f.powerOff = 0;
}

}  // namespace

DrawerVote DrawerMajority(const uint8_t* bytes, size_t count) {
  if (bytes == nullptr || count < 4) return DrawerVote::None;
  int low = 0, high = 0;
  for (size_t end = count; end >= 4; end -= 4) {
    const uint8_t a = bytes[end - 4];
    if (a == kPinLowOnline) ++low;
    if (a == kPinHighOnline) ++high;
  }
  if (low > high) return DrawerVote::Open;
  if (high > low) return DrawerVote::Closed;
  return DrawerVote::Tie;
}

ReadVerdict DecodeRead(const uint8_t* bytes, size_t count, Flags& f) {
  ReadVerdict v;
  if (bytes == nullptr || count == 0) return v;
  size_t n = count;
  if (n >= 11) {
    if (bytes[0] == kIdFirst && bytes[5] == kIdSixth) {
      v.processIdSeen = true;
    } else if (bytes[4] == kIdFirst && bytes[9] == kIdSixth) {
      // A status block came in front of the reply: it is the block that counts.
      v.processIdSeen = true;
      n -= kIdReply;
    }
  }
  if (n >= kIdReply && bytes[n - kIdReply] == kIdFirst && bytes[n - 2] == kIdSixth)
    v.processIdSeen = true;

  if (n >= 1 && n <= 3) {
    f.answered = 1;
    return v;
  }
  if (n < 4) return v;
  const uint8_t a = bytes[n - 4], b = bytes[n - 3], c = bytes[n - 2], d = bytes[n - 1];
  const bool normal = b == 0 && ((c == 0 && d == 0) || (c == 0 && d == 0x0F) || (c == 3 && d == 0x0F));
  if (normal) {
    if (Online(a)) {
      v.vote = DrawerMajority(bytes, n);
      if (v.vote == DrawerVote::Open) f.drawerState = 1;
      if (v.vote == DrawerVote::Closed) f.drawerState = 0;
      ClearFaults(f);
      f.answered = 1;
    } else if (CoverOpenBlock(a)) {
      SetCoverOpen(f);
    }
    return v;
  }
  if (CoverOpenBlock(a)) {
    SetCoverOpen(f);
  } else if (c == 0x0F && (a == 0x18 || a == 0x1C)) {
    f.coverOpen = 0;
    f.paperEnd = 1;
    f.offline = 1;
    f.powerOff = 0;
  } else if (c == 3 && Online(a)) {
    ClearFaults(f);
  }
  return v;
}

bool PowerWatch::AfterWrite(bool written, Flags& f) {
  if (written) {
    failures_ = 0;
    return false;
  }
  // A printer reported off counts again only once it has answered: the writes it missed while
  // off are not the first of a new run, or its first miss after its return would report it off.
  if (!f.answered) {
    failures_ = 0;
    return false;
  }
  if (++failures_ < 2) return false;
  failures_ = 0;
  f.powerOff = 1;
  f.answered = 0;
  return true;
}

}  // namespace parallel
