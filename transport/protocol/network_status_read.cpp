#include "transport/protocol/network_status_read.h"

namespace escpos {

namespace {

bool IsCoverOpen(uint8_t a) { return a == 0x30 || a == 0x34 || a == 0x38 || a == 0x3C; }
bool IsOnline(uint8_t a) { return a == 0x10 || a == 0x14; }
bool IsPaperEndFirst(uint8_t a) { return IsOnline(a) || a == 0x18 || a == 0x1C; }
// The interface's fault values carry the offline bit: as everywhere, automatic status back is
// then asked for again, so a block the printer's state does not back is corrected at once.
int AskAgain(uint8_t a) { return (a & 0x08) != 0 ? 1 : 0; }

bool IsClean(const uint8_t* blk) {
  const uint8_t b = blk[1], c = blk[2], d = blk[3];
  return b == 0 && ((c == 0x00 && d == 0x00) || (c == 0x00 && d == 0x0F) || (c == 0x03 && d == 0x0F));
}

struct Reading {
  PrinterFlags* flags;
  int pinLow = 0;       // blocks with a = 10 (drawer connector pin 3 low)
  int pinHigh = 0;      // blocks with a = 14
  bool lastVotes = false;   // the last block is a clean online one: the vote counts
};

void ClearFaults(PrinterFlags& f) {
  f.coverOpen = 0;
  f.paperEnd = 0;
  f.offline = 0;
}

void ReadBlock(const uint8_t* blk, void* context) {
  Reading& r = *static_cast<Reading*>(context);
  PrinterFlags& f = *r.flags;
  const uint8_t a = blk[0], c = blk[2];
  if (a == 0x10) ++r.pinLow;
  if (a == 0x14) ++r.pinHigh;
  r.lastVotes = false;
  if (IsCoverOpen(a)) {
    f.coverOpen = 1;
    f.paperEnd = 0;
    f.offline = AskAgain(a);
    return;
  }
  if (IsClean(blk)) {
    if (IsOnline(a)) {
      ClearFaults(f);
      r.lastVotes = true;
    }
    return;
  }
  if (c == 0x0F && IsPaperEndFirst(a)) {
    f.paperEnd = 1;
    f.coverOpen = 0;
    f.offline = AskAgain(a);
  } else if (c == 0x03 && IsOnline(a)) {
    ClearFaults(f);
  }
}

}  // namespace

StatusReadResult DecodeNetworkStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                         PrinterFlags& flags) {
  Reading reading;
  reading.flags = &flags;
  StatusReadResult r = ScanStatusRead(bytes, count, thermal, ReadBlock, &reading);
  if (reading.lastVotes) {
    if (reading.pinLow > reading.pinHigh)
      flags.drawerState = 1;
    else if (reading.pinHigh > reading.pinLow)
      flags.drawerState = 0;
    else
      flags.offline = 1;   // the blocks disagree: ask for status back again
  }
  return r;
}

}  // namespace escpos
