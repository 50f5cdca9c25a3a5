#pragma once
// The drawer sensor as the drawer sees it: the connector's pin 3 read through the drawer's
// OpenLevel setting (non-zero: pin 3 low means open; zero: pin 3 high means open).
#include <cstdint>

namespace escpos {

// A DLE EOT 1 reply read for the drawer; any byte other than 0x12 / 0x16 keeps `current`.
int DrawerOpenFromReply(uint8_t reply, int openLevel, int current);
// The printer side's raw state (1 = pin 3 low) read through OpenLevel.
int DrawerOpenFromRawState(int rawPinLow, int openLevel);

}  // namespace escpos
