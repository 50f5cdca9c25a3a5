/*
 * Turns a pin 3 reading into open (1) or closed (0) through OpenLevel.
 */
#include "transport/protocol/drawer_sensor.h"

#include "transport/protocol/status_bytes.h"

namespace escpos {

int DrawerOpenFromRawState(int rawPinLow, int openLevel) {
  const bool low = rawPinLow == 1;
  // For example, raw 0 (pin high) with OpenLevel 0 gives open.
  return (openLevel != 0) == low ? 1 : 0;
}

int DrawerOpenFromReply(uint8_t reply, int openLevel, int current) {
  const int low = DrawerPinLowFromPrinterStatus(reply);
  // A negative result carries no pin state.
  if (low < 0) return current;
  return DrawerOpenFromRawState(low, openLevel);
}

}  // namespace escpos
