#pragma once
// How the Ethernet printer's automatic status back is read. The stream is split as every
// decoder splits it (status_read.h); the blocks are read by this printer's own rules:
// - cover open: a = 30, 34, 38 or 3C; paper end: c = 0F with a = 10, 14, 18 or 1C. Both the
//   interface's values and the port's own are taken, so either kind of printer is understood;
// - offline here means that automatic status back must be asked for again, never that the
//   printer is gone (only the connection says that): the port's own fault values (30, 34; 10,
//   14 with c = 0F) clear it, the interface's (38, 3C; 18, 1C), which carry the offline bit, set
//   it as the interface's reading does;
// - the drawer follows the majority of the blocks of one read (a = 10 against a = 14), decided
//   when the last block is a clean online one; a tie leaves it and asks for status back again.
#include <cstddef>
#include <cstdint>

#include "transport/protocol/status_read.h"

namespace escpos {

StatusReadResult DecodeNetworkStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                         PrinterFlags& flags);

}  // namespace escpos
