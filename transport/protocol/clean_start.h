#pragma once
// What goes first on a connection to a printer that may hold part of the output it had before
// (it kept its power while its connection was made anew, its cable was pulled, or it only looked
// off): perhaps half a command or half a line. NUL bytes complete a pending command (a NUL is no
// command of its own and adds nothing to a line); then a thermal printer, whose queue writes
// again everything it did not confirm, gets the real-time clear-buffers command, which drops the
// unprinted line and whatever waits in its buffers, and an impact printer, whose queue cannot
// know what it lost, a line feed that prints what it held as a line of its own. None of these
// changes a setting: a command the NULs complete belongs to output that goes again whole (its
// parameter is set again right after), and clearing the buffers keeps the print modes, unlike
// ESC @. A printer answers the clear with 37 25 00.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace escpos {

// Enough to complete every fixed-length command and any counted command whose count had not
// arrived whole (a missing high count byte leaves at most 255 data bytes and a few header bytes
// to come). Data of a long counted command (a picture) cut in its middle is not covered.
constexpr size_t kCleanStartFill = 264;
// DLE DC4 8 1 3 20 1 6 2 8: clear the receive and print buffers.
inline constexpr uint8_t kClearBuffers[10] = {0x10, 0x14, 0x08, 0x01, 0x03,
                                              0x14, 0x01, 0x06, 0x02, 0x08};
constexpr size_t kCleanStartLength = kCleanStartFill + sizeof kClearBuffers;

enum class CleanStartKind : long { None = 0, DropHeld = 1, EndLine = 2 };

// The bytes for `kind` (not None) in `out`; their count.
inline size_t CleanStart(CleanStartKind kind, uint8_t (&out)[kCleanStartLength]) {
  std::memset(out, 0x00, kCleanStartFill);
  if (kind == CleanStartKind::EndLine) {
    out[kCleanStartFill] = 0x0A;
    return kCleanStartFill + 1;
  }
  std::memcpy(out + kCleanStartFill, kClearBuffers, sizeof kClearBuffers);
  return kCleanStartLength;
}

}  // namespace escpos
