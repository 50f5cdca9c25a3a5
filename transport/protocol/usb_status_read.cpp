/*
 * Decodes the USB printer's automatic status back. During ScanStatusRead, NoteBlock counts every
 * block's drawer vote and keeps a copy of the latest block. DecodeUsbStatusRead then applies the
 * full-buffer and short-answer checks. Last, ApplyLastBlock applies the last block's rule alone,
 * so earlier blocks affect only the drawer vote.
 */
#include "transport/protocol/usb_status_read.h"

#include <cstring>

#include "transport/protocol/status_block.h"

namespace escpos {

namespace {

bool IsPaperEndFirst(uint8_t a) { return IsOnlineBlockStart(a) || a == 0x18 || a == 0x1C; }

struct Reading {
  DrawerTally drawer;  // every block of the read votes
  uint8_t last[4] = {};
  bool any = false;
};

void NoteBlock(const uint8_t* blk, void* context) {
  Reading& r = *static_cast<Reading*>(context);
  r.drawer.Count(blk[0]);
  // Overwritten on each block, so the array ends holding the last one.
  std::memcpy(r.last, blk, sizeof r.last);
  r.any = true;
}

void CoverOpen(PrinterFlags& f) {
  f.coverOpen = 1;
  f.offline = 1;
  f.paperEnd = 0;
}

// The last block's rule; the drawer vote counts every block of the read.
void ApplyLastBlock(const Reading& r, PrinterFlags& f, StatusReadResult& result) {
  const uint8_t a = r.last[0], c = r.last[2];
  if (IsNormalStatusBlock(r.last)) {
    if (IsOnlineBlockStart(a)) {
      switch (r.drawer.Vote()) {
        case DrawerVote::Open: f.drawerState = 1; break;
        case DrawerVote::Closed: f.drawerState = 0; break;
        default: result.statusBackNow = true;  // the blocks disagree: ask again
      }
      ClearStatusFaults(f);
    } else if ((a & 0x20) != 0) {
      CoverOpen(f);
    }
    return;
  }
  if ((a & 0x20) != 0) {
    CoverOpen(f);
  } else if ((c & 0x1C) != 0 && IsPaperEndFirst(a)) {
    f.coverOpen = 0;
    f.paperEnd = 1;
    f.offline = 1;
  } else if (IsNearEndOnlineBlock(a, c)) {
    ClearStatusFaults(f);
  }
}

}  // namespace

StatusReadResult DecodeUsbStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                     PrinterFlags& flags) {
  Reading reading;
  StatusReadResult r = ScanStatusRead(bytes, count, thermal, NoteBlock, &reading);
  // statusBackNow is never cleared below, but offline is set before the last block is applied, and
  // an online or near-end last block clears it again.
  if (count >= kUsbFullRead) {
    flags.offline = 1;
    r.statusBackNow = true;
  }
  // In a 4-byte read the test looks at the last three bytes, so the first byte is ignored.
  if ((count == 3 || count == 4) && bytes[count - 3] == 0x3B && bytes[count - 2] == 0x31 &&
      bytes[count - 1] == 0x00) {
    r.processIdSeen = true;
    r.statusBackNow = true;
  }
  // When the read held no block, the flags keep only what the checks above set.
  if (reading.any) ApplyLastBlock(reading, flags, r);
  return r;
}

}  // namespace escpos
