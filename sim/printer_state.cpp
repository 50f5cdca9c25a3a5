/*
 * Derives the real-time status bytes and the four-byte automatic-status block from a PrinterState,
 * and reports which status items differ between two blocks. Each function reads only the state it
 * is given and keeps no state of its own.
 */
#include "sim/printer_state.h"

namespace escpos {
namespace sim {

uint8_t PrinterStatusByte(const PrinterState& s) {
  return static_cast<uint8_t>(0x12 | (s.PinThreeHigh() ? 0x04 : 0) | (s.Offline() ? 0x08 : 0));
}

uint8_t OfflineStatusByte(const PrinterState& s) {
  return static_cast<uint8_t>(0x12 | (s.coverOpen ? 0x04 : 0) | (s.paper == Paper::End ? 0x20 : 0));
}

uint8_t ErrorStatusByte(const PrinterState&) { return 0x12; }

uint8_t PaperStatusByte(const PrinterState& s) {
  switch (s.paper) {
    case Paper::NearEnd: return 0x12 | 0x0C;
    case Paper::End: return 0x12 | 0x0C | 0x60;
    default: return 0x12;
  }
}

std::array<uint8_t, 4> StatusBlock(const PrinterState& s) {
  // With faultBlocksWithoutOfflineBit set, the offline bit follows only the online switch, so an
  // open cover or paper end leaves it clear; otherwise any of the three faults sets it.
  const bool offline = s.faultBlocksWithoutOfflineBit ? !s.onlineSwitch : s.Offline();
  const uint8_t a = static_cast<uint8_t>(0x10 | (s.PinThreeHigh() ? 0x04 : 0) |
                                         (offline ? 0x08 : 0) | (s.coverOpen ? 0x20 : 0));
  const uint8_t c = s.paper == Paper::End ? 0x0F : s.paper == Paper::NearEnd ? 0x03 : 0x00;
  const uint8_t d = c != 0 ? 0x0F : 0x00;
  return {a, 0x00, c, d};
}

uint8_t ChangedStatusItems(const std::array<uint8_t, 4>& before,
                           const std::array<uint8_t, 4>& after) {
  uint8_t items = 0;
  // Each changed bit of byte a maps to one item. Example: opening the drawer flips 0x04, giving
  // item 0x01. Opening the cover flips 0x20 and usually 0x08, and both still give item 0x02 once.
  const uint8_t a = before[0] ^ after[0];
  if (a & 0x04) items |= 0x01;                                        // drawer kick-out connector
  if (a & 0x28) items |= 0x02;                                        // online / offline, cover
  if (before[1] != after[1]) items |= 0x04;                           // errors
  if (before[2] != after[2] || before[3] != after[3]) items |= 0x08;  // roll paper sensors
  return items;
}

}  // namespace sim
}  // namespace escpos
