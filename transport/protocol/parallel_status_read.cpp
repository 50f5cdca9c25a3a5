/*
 * Decides one parallel read. DecodeRead first looks for the process-identifier reply and drops it
 * from the end when a status block precedes it. It then reads the last four remaining bytes as one
 * status block, takes the drawer vote over the whole read, and writes the result into Flags and a
 * ReadVerdict.
 */
#include "transport/protocol/parallel_status_read.h"

namespace parallel {
namespace {

constexpr uint8_t kIdFirst = 0x37, kIdSixth = 0x46;  // '7' ... 'F'
constexpr size_t kIdReply = 7;

// Cover open also ends any power-off report.
void SetCoverOpen(Flags& f) {
  f.coverOpen = 1;
  f.paperEnd = 0;
  f.offline = 1;
  f.powerOff = 0;
}

void ClearFaults(Flags& f) {
  escpos::ClearStatusFaults(f);
  f.powerOff = 0;
}

}  // namespace

ReadVerdict DecodeRead(const uint8_t* bytes, size_t count, Flags& f) {
  ReadVerdict v;
  if (bytes == nullptr || count == 0) return v;
  size_t n = count;
  // Eleven bytes hold one block plus one 7-byte reply. For example, with count 11 and the reply at
  // bytes 4 to 10, n becomes 4 and bytes 0 to 3 are the block.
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

  // One to three bytes cannot hold a block: they only show that the printer answered.
  if (n >= 1 && n <= 3) {
    f.answered = 1;
    return v;
  }
  if (n < 4) return v;
  const uint8_t* block = bytes + n - 4;
  const uint8_t a = block[0], c = block[2];
  if (escpos::IsNormalStatusBlock(block)) {
    if (escpos::IsOnlineBlockStart(a)) {
      // The vote runs over the first n bytes only, so a trimmed reply never votes.
      v.vote = DrawerMajority(bytes, n);
      if (v.vote == DrawerVote::Open) f.drawerState = 1;
      if (v.vote == DrawerVote::Closed) f.drawerState = 0;
      ClearFaults(f);
      f.answered = 1;
      v.powerBack = true;
    } else if (escpos::IsCoverOpenBlockStart(a)) {
      SetCoverOpen(f);
      v.powerBack = true;
    }
    return v;
  }
  if (escpos::IsCoverOpenBlockStart(a)) {
    SetCoverOpen(f);
    v.powerBack = true;
  } else if (escpos::IsPaperEndBlock(a, c)) {
    f.coverOpen = 0;
    f.paperEnd = 1;
    f.offline = 1;
    f.powerOff = 0;
    v.powerBack = true;
  } else if (escpos::IsNearEndOnlineBlock(a, c)) {
    ClearFaults(f);
    v.powerBack = true;
  }
  return v;
}

}  // namespace parallel
