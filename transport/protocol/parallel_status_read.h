#pragma once
// How the parallel printer's reads are decided, one read at a time: the process-identifier
// reply (taken off the end where it follows a status block), then the read's last four bytes as
// an automatic-status-back block in the vocabulary of status_block.h, with the drawer by
// majority over the read's four-byte groups; a read of 1 to 3 bytes is a sign of life. The
// port splits and routes the stream as for every line (status_read.h); the parallel line refines
// that reading with this verdict. Portable.
#include <cstddef>
#include <cstdint>

#include "transport/protocol/status_block.h"

namespace parallel {

// The printer-side flags one read can change.
struct Flags {
  int coverOpen = 0;
  int paperEnd = 0;
  int offline = 0;
  int powerOff = 0;
  int drawerState = 0;  // raw: 1 = connector pin 3 low
  int answered = 0;     // the printer has answered since the last power-off detection
};

using DrawerVote = escpos::DrawerVote;

struct ReadVerdict {
  bool processIdSeen = false;
  // The drawer vote of an online block: a tie asks for automatic status back again.
  DrawerVote vote = DrawerVote::None;
  // The last block shows a printer that is on (online, near end, cover open, paper end): a
  // power-off report ends with it.
  bool powerBack = false;
};

// Over the first bytes of the four-byte groups of `bytes`, walking back from the last group:
// more 0x10 (pin 3 low) than 0x14 -> Open, more 0x14 -> Closed, as many -> Tie.
inline DrawerVote DrawerMajority(const uint8_t* bytes, size_t count) {
  return escpos::DrawerMajorityOfGroups(bytes, count);
}

// Decodes one read into `flags`.
ReadVerdict DecodeRead(const uint8_t* bytes, size_t count, Flags& flags);

}  // namespace parallel
