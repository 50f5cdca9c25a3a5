// Fuzz target over the USB printer's status reading: it splits every read as the reference
// decoder does, keeps its flags 0 or 1, decides the drawer at once, asks for status back at once
// exactly for a full read, a tie or the short 3B 31 00 answer, and reads a run of whole blocks as
// the rule for the last block and the drawer vote say.
#include <cstdint>
#include <vector>

#include "fuzz/status_fuzz_support.h"
#include "transport/protocol/status_read.h"
#include "transport/protocol/usb_status_read.h"

using namespace escpos;
using status_fuzz::Require;

namespace {

// The last block's rule over a read of whole blocks; true when the vote was a tie.
bool LastBlockRule(const std::vector<uint8_t>& read, PrinterFlags& f) {
  const size_t n = read.size();
  const uint8_t a = read[n - 4], b = read[n - 3], c = read[n - 2], d = read[n - 1];
  const bool online = a == 0x10 || a == 0x14;
  if (status_fuzz::NormalBlock(b, c, d)) {
    if (online) {
      const status_fuzz::DrawerVote v = status_fuzz::CountDrawerVote(read);
      f.coverOpen = f.paperEnd = f.offline = 0;
      if (v.low != v.high) f.drawerState = v.low > v.high;
      return v.low == v.high;
    }
    if (a & 0x20) f.coverOpen = 1, f.offline = 1, f.paperEnd = 0;
    return false;
  }
  if (a & 0x20) f.coverOpen = 1, f.offline = 1, f.paperEnd = 0;
  else if ((c & 0x1C) && (online || a == 0x18 || a == 0x1C))
    f.coverOpen = 0, f.paperEnd = 1, f.offline = 1;
  else if (c == 3 && online) f.coverOpen = f.paperEnd = f.offline = 0;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const status_fuzz::Start start = status_fuzz::StartFrom(data[0]);
  const uint8_t* bytes = data + 1;
  const size_t n = size - 1;

  const status_fuzz::Reading read = status_fuzz::ReadBothWays(DecodeUsbStatusRead, start, bytes, n);
  const StatusReadResult& r = read.result;
  const StatusReadResult& s = read.reference;
  const bool shortAnswer =
      (n == 3 || n == 4) && bytes[n - 3] == 0x3B && bytes[n - 2] == 0x31 && bytes[n - 1] == 0x00;
  Require(!shortAnswer || r.processIdSeen, "3B 31 00 is the process-identifier reply");
  Require(r.processIdSeen == (s.processIdSeen || shortAnswer), "process-identifier verdict");
  if (n >= kUsbFullRead) Require(r.statusBackNow, "a full read asks for status back at once");
  if (r.blocks == 0 && !shortAnswer && n < kUsbFullRead)
    Require(!r.statusBackNow && status_fuzz::SameFlags(read.flags, start.flags),
            "a read without a block changes nothing");

  // The same bytes shaped into whole blocks: the last block's rule and the vote, exactly.
  const std::vector<uint8_t> blocks = status_fuzz::ShapeBlocks(bytes, n);
  if (!blocks.empty() && blocks.size() < kUsbFullRead) {
    PrinterFlags got = start.flags, want = start.flags;
    const StatusReadResult b = status_fuzz::ReadWholeBlocks(DecodeUsbStatusRead, blocks, got);
    const bool tie = LastBlockRule(blocks, want);
    Require(status_fuzz::SameFlags(got, want), "the last block's rule and the drawer vote");
    Require(b.statusBackNow == tie, "status back at once for a tie only");
  }
  return 0;
}
