#include "transport/protocol/usb_status_read.h"

#include <cstring>

namespace escpos {

namespace {

bool IsOnline(uint8_t a) { return a == 0x10 || a == 0x14; }
bool IsPaperEndFirst(uint8_t a) { return IsOnline(a) || a == 0x18 || a == 0x1C; }

bool IsNormal(const uint8_t* blk) {
  const uint8_t b = blk[1], c = blk[2], d = blk[3];
  return b == 0 && ((c == 0x00 && d == 0x00) || (c == 0x00 && d == 0x0F) || (c == 0x03 && d == 0x0F));
}

struct Reading {
  int pinLow = 0;    // blocks with a = 10
  int pinHigh = 0;   // blocks with a = 14
  uint8_t last[4] = {};
  bool any = false;
};

void NoteBlock(const uint8_t* blk, void* context) {
  Reading& r = *static_cast<Reading*>(context);
  if (blk[0] == 0x10) ++r.pinLow;
  if (blk[0] == 0x14) ++r.pinHigh;
  std::memcpy(r.last, blk, sizeof r.last);
  r.any = true;
}

void ClearFaults(PrinterFlags& f) {
  f.coverOpen = 0;
  f.paperEnd = 0;
  f.offline = 0;
}

void CoverOpen(PrinterFlags& f) {
  f.coverOpen = 1;
  f.offline = 1;
  f.paperEnd = 0;
}

// The last block's rule; the drawer vote counts every block of the read.
void ApplyLastBlock(const Reading& r, PrinterFlags& f, StatusReadResult& result) {
  const uint8_t a = r.last[0], c = r.last[2];
  if (IsNormal(r.last)) {
    if (IsOnline(a)) {
      if (r.pinLow > r.pinHigh)
        f.drawerState = 1;
      else if (r.pinHigh > r.pinLow)
        f.drawerState = 0;
      else
        result.statusBackNow = true;   // the blocks disagree: ask again
      ClearFaults(f);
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
  } else if (c == 0x03 && IsOnline(a)) {
    ClearFaults(f);
  }
}

}  // namespace

StatusReadResult DecodeUsbStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                     PrinterFlags& flags) {
  Reading reading;
  StatusReadResult r = ScanStatusRead(bytes, count, thermal, NoteBlock, &reading);
  if (count >= kUsbFullRead) {
    flags.offline = 1;
    r.statusBackNow = true;
  }
  if ((count == 3 || count == 4) && bytes[count - 3] == 0x3B && bytes[count - 2] == 0x31 &&
      bytes[count - 1] == 0x00) {
    r.processIdSeen = true;
    r.statusBackNow = true;
  }
  if (reading.any) ApplyLastBlock(reading, flags, r);
  return r;
}

}  // namespace escpos
