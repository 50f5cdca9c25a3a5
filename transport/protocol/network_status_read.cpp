/*
 * Decodes the Ethernet printer's automatic status back. ScanStatusRead splits the read and calls
 * ReadBlock for each whole block, passing a Reading through its void pointer. ReadBlock applies
 * each block's rule to the caller's flags in arrival order and counts every block's drawer vote.
 * After the scan, DecodeNetworkStatusRead sets the drawer only when the last block was a clean
 * online one. LastNetworkBlock reuses ReadNetworkBlock on its own to name the last block's rule
 * for debug text.
 */
#include "transport/protocol/network_status_read.h"

#include "transport/protocol/status_block.h"

namespace escpos {

namespace {

// Cover open without the offline bit (30, 34), or with it (38, 3C).
bool IsCoverOpen(uint8_t a) { return a == 0x30 || a == 0x34 || IsCoverOpenBlockStart(a); }
// Paper end's first byte with the offline bit clear (10, 14) or set (18, 1C).
bool IsPaperEndFirst(uint8_t a) { return IsOnlineBlockStart(a) || a == 0x18 || a == 0x1C; }
// The fault values with the offline bit: automatic status back is asked for again, so a block
// the printer's state does not back is corrected at once.
int AskAgain(uint8_t a) { return (a & 0x08) != 0 ? 1 : 0; }

// Per-read state that ScanStatusRead hands to ReadBlock; flags points at the caller's flags, so
// each block writes through to them directly.
struct Reading {
  PrinterFlags* flags;
  DrawerTally drawer;      // every block of the read votes
  bool lastVotes = false;  // the last block is a clean online one: the vote counts
  NetworkBlock last = NetworkBlock::None;
};

void ReadBlock(const uint8_t* blk, void* context) {
  Reading& r = *static_cast<Reading*>(context);
  PrinterFlags& f = *r.flags;
  const uint8_t a = blk[0];
  // DrawerTally counts only 10 and 14, so fault blocks add nothing to the vote.
  r.drawer.Count(a);
  r.last = ReadNetworkBlock(blk);
  // Cleared on every block, so any later block that is not clean online cancels the vote.
  r.lastVotes = false;
  switch (r.last) {
    case NetworkBlock::CoverOpen:
    case NetworkBlock::CoverOpenOther:
      f.coverOpen = 1;
      f.paperEnd = 0;
      // For example a = 38 has bit 08 set, so offline becomes 1; a = 30 clears it.
      f.offline = AskAgain(a);
      break;
    case NetworkBlock::PaperEnd:
      f.paperEnd = 1;
      f.coverOpen = 0;
      f.offline = AskAgain(a);
      break;
    case NetworkBlock::Online:
    case NetworkBlock::OnlineNearEnd:
      ClearStatusFaults(f);
      r.lastVotes = true;
      break;
    // Near end outside the normal form clears the faults but does not let the drawer vote count.
    case NetworkBlock::NearEndOther: ClearStatusFaults(f); break;
    case NetworkBlock::None: break;
  }
}

}  // namespace

// Cover open is tested before the form, so it wins in either form; paper end is read only outside
// the normal form. Example: 10 00 0F 00 is not normal (c d = 0F 00), so it reads as PaperEnd; 14
// 00 03 0F is normal with c = 03, so it reads as OnlineNearEnd.
NetworkBlock ReadNetworkBlock(const uint8_t* block) {
  const uint8_t a = block[0], c = block[2];
  const bool normal = IsNormalStatusBlock(block);
  if (IsCoverOpen(a)) return normal ? NetworkBlock::CoverOpen : NetworkBlock::CoverOpenOther;
  if (normal) {
    if (!IsOnlineBlockStart(a)) return NetworkBlock::None;
    return c == 0x03 ? NetworkBlock::OnlineNearEnd : NetworkBlock::Online;
  }
  if (c == 0x0F && IsPaperEndFirst(a)) return NetworkBlock::PaperEnd;
  if (IsNearEndOnlineBlock(a, c)) return NetworkBlock::NearEndOther;
  return NetworkBlock::None;
}

// Returns string literals, which live for the whole program.
const char* NetworkBlockText(NetworkBlock rule) {
  switch (rule) {
    case NetworkBlock::OnlineNearEnd: return "Paper Near Empty 1";
    case NetworkBlock::CoverOpen: return "Cover Open 1";
    case NetworkBlock::CoverOpenOther: return "Cover Open 2";
    case NetworkBlock::PaperEnd: return "Paper Empty";
    case NetworkBlock::NearEndOther: return "Paper Near Empty 2";
    case NetworkBlock::None:
    case NetworkBlock::Online: break;
  }
  return nullptr;
}

StatusReadResult DecodeNetworkStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                         PrinterFlags& flags) {
  Reading reading;
  reading.flags = &flags;
  StatusReadResult r = ScanStatusRead(bytes, count, thermal, ReadBlock, &reading);
  // A clean online last block has a = 10 or 14, so at least one vote was counted; a tie (for
  // example one 10 and one 14) reaches the default branch.
  if (reading.lastVotes) {
    switch (reading.drawer.Vote()) {
      case DrawerVote::Open: flags.drawerState = 1; break;
      case DrawerVote::Closed: flags.drawerState = 0; break;
      // The blocks disagree: status back is asked for again, and the printer stays online.
      default: r.statusBackNow = true;
    }
  }
  return r;
}

// Passing true makes the scan skip '7'-headed replies rather than read them as blocks; last keeps
// only the final visited block's rule.
NetworkBlock LastNetworkBlock(const uint8_t* bytes, size_t count) {
  NetworkBlock last = NetworkBlock::None;
  ScanStatusRead(
      bytes, count, true,
      [](const uint8_t* block, void* context) {
        *static_cast<NetworkBlock*>(context) = ReadNetworkBlock(block);
      },
      &last);
  return last;
}

}  // namespace escpos
