#pragma once
// ESC p m t1 t2: pulse the drawer kick connector. t1 and t2 count units of 2 ms.
#include <array>
#include <cstdint>

namespace escpos {

// pin 2 -> m '0', pin 5 -> m '1'. Times are given in ms; each becomes ms / 2, held to 0..255 so
// that a long pulse stays the longest the printer can give instead of wrapping to a short one.
std::array<uint8_t, 5> DrawerKickCommand(bool pin5, long pulseOnMs, long pulseOffMs);

}  // namespace escpos
