#pragma once
// How the USB printer's automatic status back is read, one read at a time. The stream is split as
// every decoder splits it (status_read.h); the last block of the read decides:
// - a normal block (b = 0 and c d = 00 00, 00 0F or 03 0F) with a = 10 or 14 clears every fault,
//   and the drawer follows the majority of the read's blocks (a = 10: pin 3 low, against
//   a = 14); a tie leaves the drawer and asks for status back again at once;
// - any block whose a has bit 20: cover open (and status back must be asked for again);
// - another block with one of the bits 1C in c and a = 10, 14, 18 or 1C: paper end (likewise);
//   with c = 03 and a = 10 or 14: every fault cleared;
// - anything else changes nothing.
// A read that fills the whole 256-byte buffer (the printer sends more than is read) asks for
// status back again at once and marks it to be asked for, whatever the blocks say after that;
// the short answer 3B 31 00 of a read of 3 or 4 bytes counts as the process-identifier reply and
// asks for status back again at once.
#include <cstddef>
#include <cstdint>

#include "transport/protocol/status_read.h"

namespace escpos {

// The status thread's read buffer: a read this long means more was waiting.
constexpr size_t kUsbFullRead = 256;

StatusReadResult DecodeUsbStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                     PrinterFlags& flags);

}  // namespace escpos
