/*
 * Pure functions that turn drawer settings and readings into decisions; callers fetch the port
 * state, printer ticks and settings first and pass plain values.
 */
#include "drawer/drawer_rules.h"

#include "transport/protocol/drawer_sensor.h"

namespace drawer {

int KickPin(long connectorPinNo) {
  return connectorPinNo == 2 || connectorPinNo == 5 ? static_cast<int>(connectorPinNo) : 0;
}

unsigned long ClaimTimeMs(long timeout, unsigned long minimum) {
  if (timeout < 0) return minimum;
  const unsigned long t = static_cast<unsigned long>(timeout);
  // For example, timeout 300 with minimum 1000 gives 1000, and 2500 gives 2500.
  return t > minimum ? t : minimum;
}

bool PrinterIdle(bool busy, unsigned long nowTick, unsigned long lastWriteTick) {
  if (busy) return false;
  // Unsigned difference: correct across the 49-day wrap of the millisecond tick.
  const unsigned long since = (nowTick - lastWriteTick) & 0xFFFFFFFFul;
  // A gap of exactly kPrinterQuietMs still counts as not idle, because the gap must exceed it.
  return since > kPrinterQuietMs;
}

unsigned long BeepTimeoutMs(long beepTimeout) {
  // Casting through unsigned int turns -1 into 0xFFFFFFFF, which equals kNoBeep.
  return static_cast<unsigned long>(static_cast<unsigned int>(beepTimeout));
}

int DrawerOpenNow(const SensorView& view) {
  if (view.drawerClose == 0) return 0;
  if (view.printerShares)
    return escpos::DrawerOpenFromRawState(view.printerRawState, static_cast<int>(view.openLevel));
  return view.drawerPortState != 0 ? 1 : 0;
}

long DrawerStateFromPinRead(int pinLow, long openLevel, long current) {
  if (pinLow != 0 && pinLow != 1) return current;
  return escpos::DrawerOpenFromRawState(pinLow, static_cast<int>(openLevel));
}

}  // namespace drawer
