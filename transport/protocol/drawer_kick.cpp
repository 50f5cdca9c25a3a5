/*
 * Builds the ESC p drawer-kick command.
 */
#include "transport/protocol/drawer_kick.h"

namespace escpos {

namespace {
uint8_t PulseUnits(long ms) {
  // For example, 600 ms gives 300 units, held to 255; -5 ms gives -2, held to 0; 3 ms gives 1.
  const long units = ms / 2;
  if (units < 0) return 0;
  if (units > 255) return 255;
  return static_cast<uint8_t>(units);
}
}  // namespace

std::array<uint8_t, 5> DrawerKickCommand(bool pin5, long pulseOnMs, long pulseOffMs) {
  return {0x1B, 0x70, static_cast<uint8_t>(pin5 ? 0x31 : 0x30), PulseUnits(pulseOnMs),
          PulseUnits(pulseOffMs)};
}

}  // namespace escpos
