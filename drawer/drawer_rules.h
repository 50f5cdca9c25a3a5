#pragma once
// Decisions of the drawer that need no port and no Windows: which pin a setting pulses, when a
// printer sharing the port counts as idle, how long a claim may try, how long a wait may beep.
// Portable so that the rules are tested natively.

namespace drawer {

// ConnectorPinNo 2 or 5 pulses that pin; any other setting sends no pulse (0).
int KickPin(long connectorPinNo);

// The claim keeps trying to open the port for at least this long.
constexpr unsigned long kMinClaimTimeMs = 1000;
// Negative timeouts are refused before this is asked.
unsigned long ClaimTimeMs(long timeout, unsigned long minimum = kMinClaimTimeMs);

// A printer on the same port must have written nothing for longer than this before the drawer
// pulses or samples the state it keeps.
constexpr unsigned long kPrinterQuietMs = 1000;
// The drawer gives up waiting for a busy printer after this long.
constexpr unsigned long kPrinterWaitLimitMs = 5000;
// Idle: not busy and the last write lies more than kPrinterQuietMs back. Ticks wrap.
bool PrinterIdle(bool busy, unsigned long nowTick, unsigned long lastWriteTick);

// BeepTimeout of WaitForDrawerClose taken as an unsigned millisecond count: -1 never beeps.
constexpr unsigned long kNoBeep = 0xFFFFFFFFul;
unsigned long BeepTimeoutMs(long beepTimeout);

// The drawer state as the drawer reports it (1 open, 0 closed) from what it can see:
//   drawerClose 0    no sensor: always closed;
//   printerShares    the printer port's raw pin-3 state (1 = low), read through OpenLevel;
//   otherwise        the drawer port's own state, which its queries keep through OpenLevel.
struct SensorView {
  long drawerClose;
  bool printerShares;
  int printerRawState;
  int drawerPortState;
  long openLevel;
};
int DrawerOpenNow(const SensorView& view);

// The drawer state after a direct read of connector pin 3 (1 low, 0 high, anything else: no
// answer) through OpenLevel; without an answer the state stays what it was.
long DrawerStateFromPinRead(int pinLow, long openLevel, long current);

}  // namespace drawer
