#pragma once
// How the Ethernet printer's automatic status back is read. The stream is split as every
// decoder splits it (status_read.h); the blocks are read by this printer's own rules:
// - a block of the normal form (status_block.h) that begins 10 or 14 is an online printer: it
//   clears cover open, paper end and offline, and its drawer vote counts;
// - cover open: a = 30 or 34, in any block; paper end: c = 0F with a = 10 or 14 in a block that
//   is not of the normal form; paper near end (c = 03, a = 10 or 14) outside the normal form
//   clears the faults too;
// - the same faults with the offline bit (byte 1, bit 3) set are read alike: 38, 3C for cover
//   open, 18, 1C for paper end. An ESC/POS printer goes offline while its cover is open or its
//   paper is out and says so in that bit; taking those blocks as nothing would report a printer
//   that stopped printing as ready;
// - offline here means that automatic status back must be asked for again (the port reports
//   such a printer as off until a block says it is on): the fault values without the offline
//   bit clear it, those with it set it;
// - the drawer follows the majority of the blocks of one read (a = 10 against a = 14), decided
//   when the last block is a clean online one; a tie leaves it and asks for status back again
//   at once (statusBackNow), the printer still online.
#include <cstddef>
#include <cstdint>

#include "transport/protocol/status_read.h"

namespace escpos {

// The rule one block matched, in the printer's own words (NetworkBlockText).
enum class NetworkBlock {
  None,            // no rule: the flags stay
  Online,          // normal form, 10 or 14
  OnlineNearEnd,   // normal form, 10 or 14, paper near end (c = 03)
  CoverOpen,       // normal form, cover open
  CoverOpenOther,  // cover open in a block of another form
  PaperEnd,        // another form, c = 0F
  NearEndOther,    // another form, c = 03, 10 or 14
};
NetworkBlock ReadNetworkBlock(const uint8_t* block);
// The debug text of a rule ("Cover Open 1" ...); nullptr for None and Online.
const char* NetworkBlockText(NetworkBlock rule);
// The rule the last whole block of one read matched (None without one), the read split as a
// thermal printer's: what the line's debug text names.
NetworkBlock LastNetworkBlock(const uint8_t* bytes, size_t count);

StatusReadResult DecodeNetworkStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                         PrinterFlags& flags);

}  // namespace escpos
