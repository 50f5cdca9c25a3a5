// The drawer's portable decisions: pulse pin, claim time, printer idle, beep timeout and the
// state the drawer reports from what it can see.
#include <gtest/gtest.h>

#include "drawer/drawer_rules.h"

using namespace drawer;

// KickPin maps a ConnectorPinNo setting to the pin it pulses, with 0 for no pulse. Only 2 and 5
// come through; 0x10002 yields 0, so a value whose low bits alone read 2 is still no pulse.
TEST(DrawerRules, OnlyPinsTwoAndFivePulse) {
  const struct {
    long setting;
    int pin;
  } cases[] = {
      {2, 2}, {5, 5}, {0, 0}, {1, 0}, {3, 0}, {-2, 0}, {0x10002, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pin, KickPin(c.setting)) << c.setting;
}

// ClaimTimeMs raises any timeout below 1000 ms to 1000 and keeps larger ones, so 0 and 999 both
// give 1000, while 1001 stays 1001.
TEST(DrawerRules, ClaimTriesAtLeastOneSecond) {
  const struct {
    long timeout;
    unsigned long ms;
  } cases[] = {
      {0, 1000}, {999, 1000}, {1000, 1000}, {1001, 1001}, {60000, 60000},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ms, ClaimTimeMs(c.timeout)) << c.timeout;
}

// The quiet time is now minus last in unsigned 32-bit arithmetic and must be strictly above 1000
// ms. Busy always means not idle.
TEST(DrawerRules, PrinterIdleOnlyWhenNotBusyAndQuietForMoreThanASecond) {
  const struct {
    bool busy;
    unsigned long now, last;
    bool idle;
    const char* what;
  } cases[] = {
      {false, 10000, 8999, true, "1001 ms quiet"},
      {false, 10000, 9000, false, "exactly 1000 ms is not enough"},
      {false, 10000, 9990, false, "just written"},
      {true, 10000, 0, false, "busy however long ago it wrote"},
      {false, 500, 0xFFFFF000ul, true, "tick wrapped: 4596 ms ago"},
      {false, 100, 0xFFFFFF00ul, false, "tick wrapped: 356 ms ago"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.idle, PrinterIdle(c.busy, c.now, c.last)) << c.what;
}

TEST(DrawerRules, BeepTimeoutIsAnUnsignedCount) {
  // Only -1 becomes kNoBeep; every other negative is read as an unsigned count.
  EXPECT_EQ(kNoBeep, BeepTimeoutMs(-1));
  EXPECT_EQ(0ul, BeepTimeoutMs(0));
  EXPECT_EQ(1000ul, BeepTimeoutMs(1000));
  EXPECT_EQ(0xFFFFFFFEul, BeepTimeoutMs(-2));  // a very long wait, but one that beeps
}

// Each case's text names its inputs. With DrawerClose 0 the drawer is closed whatever the ports
// say. Alone, the drawer port's value is taken as already corrected for OpenLevel. Beside a
// printer, the printer's raw pin-3 reading goes through OpenLevel and the drawer port is ignored.
TEST(DrawerRules, ReportedStateFollowsTheSensorSource) {
  const struct {
    SensorView view;
    int open;
    const char* what;
  } cases[] = {
      {{0, false, 0, 1, 1}, 0, "no sensor: closed though the port says open"},
      {{0, true, 1, 0, 1}, 0, "no sensor beside a printer: closed"},
      {{1024, false, 0, 1, 1}, 1, "alone: the drawer port's state"},
      {{1024, false, 0, 0, 0}, 0, "alone: the port applied OpenLevel already"},
      {{1024, true, 1, 0, 1}, 1, "printer raw pin-3 low, OpenLevel 1: open"},
      {{1024, true, 1, 0, 0}, 0, "printer raw pin-3 low, OpenLevel 0: closed"},
      {{1024, true, 0, 1, 0}, 1, "printer raw pin-3 high, OpenLevel 0: open, own port ignored"},
      {{1024, true, 0, 1, 1}, 0, "printer raw pin-3 high, OpenLevel 1: closed"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.open, DrawerOpenNow(c.view)) << c.what;
}

// A read of 1 means pin 3 low. The drawer counts as open exactly when the read equals OpenLevel.
// Result 106 means no answer, and the current state is kept, so a closed drawer is never taken as
// open.
TEST(DrawerRules, APinReadCountsThroughOpenLevelAndNoAnswerKeepsTheState) {
  const struct {
    int pin;
    long openLevel, current, state;
    const char* what;
  } cases[] = {
      {1, 1, 0, 1, "pin 3 low, OpenLevel 1: open"},
      {0, 1, 1, 0, "pin 3 high, OpenLevel 1: closed"},
      {1, 0, 1, 0, "pin 3 low, OpenLevel 0: closed"},
      {0, 0, 0, 1, "pin 3 high, OpenLevel 0: open"},
      {106, 1, 0, 0, "no answer: stays closed, not taken as open"},
      {106, 0, 1, 1, "no answer: stays open"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.state, DrawerStateFromPinRead(c.pin, c.openLevel, c.current)) << c.what;
}
