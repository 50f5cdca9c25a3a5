#include "transport/protocol/network_status_read.h"

#include "transport/protocol/status_block.h"

namespace escpos {

namespace {

bool IsCoverOpen(uint8_t a) { return a == 0x30 || a == 0x34 || a == 0x38 || a == 0x3C; }
bool IsPaperEndFirst(uint8_t a) { return IsOnlineBlockStart(a) || a == 0x18 || a == 0x1C; }
// The interface's fault values carry the offline bit: as everywhere, automatic status back is
// then asked for again, so a block the printer's state does not back is corrected at once.
int AskAgain(uint8_t a) { return (a & 0x08) != 0 ? 1 : 0; }

struct Reading {
  PrinterFlags* flags;
  DrawerTally drawer;      // every block of the read votes
  bool lastVotes = false;  // the last block is a clean online one: the vote counts
};

void ReadBlock(const uint8_t* blk, void* context) {
  Reading& r = *static_cast<Reading*>(context);
  PrinterFlags& f = *r.flags;
  const uint8_t a = blk[0], c = blk[2];
  r.drawer.Count(a);
  r.lastVotes = false;
  if (IsCoverOpen(a)) {
    f.coverOpen = 1;
    f.paperEnd = 0;
    f.offline = AskAgain(a);
    return;
  }
  if (IsNormalStatusBlock(blk)) {
    if (IsOnlineBlockStart(a)) {
      ClearStatusFaults(f);
      r.lastVotes = true;
    }
    return;
  }
  if (c == 0x0F && IsPaperEndFirst(a)) {
    f.paperEnd = 1;
    f.coverOpen = 0;
    f.offline = AskAgain(a);
  } else if (IsNearEndOnlineBlock(a, c)) {
    ClearStatusFaults(f);
  }
}

}  // namespace

StatusReadResult DecodeNetworkStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                         PrinterFlags& flags) {
  Reading reading;
  reading.flags = &flags;
  StatusReadResult r = ScanStatusRead(bytes, count, thermal, ReadBlock, &reading);
  if (reading.lastVotes) {
    switch (reading.drawer.Vote()) {
      case DrawerVote::Open: flags.drawerState = 1; break;
      case DrawerVote::Closed: flags.drawerState = 0; break;
      default: flags.offline = 1;  // the blocks disagree: ask for status back again
    }
  }
  return r;
}

}  // namespace escpos
