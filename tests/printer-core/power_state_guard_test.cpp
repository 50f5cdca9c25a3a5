// The output methods' power test and SubmitOutput's: which calls a library whose printer can
// leave refuses with 107.
#include <gtest/gtest.h>

#include "service/power_state_guard.h"

namespace {

using printer_core::PowerGuardRefuses;
using printer_core::SubmitRefusesWithoutPower;

TEST(PowerStateGuard, RefusesOnlyWithPowerReportingOnAndThePrinterOff) {
  struct Case {
    bool library;
    long notify, state;
    bool refused;
  } cases[] = {
      {true, 1, 2004, true},  {true, 0, 2004, false},   // SubmitOutput decides then
      {true, 1, 2001, false}, {true, 1, 2002, false},   // off: not the guard's state
      {true, 1, 2003, false}, {true, 1, 2000, false},   // not yet known
      {true, 2, 2004, false}, {false, 1, 2004, false},  // a library without the guard
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.refused, PowerGuardRefuses(c.library, c.notify, c.state))
        << c.library << " " << c.notify << " " << c.state;
  }
}

TEST(PowerStateGuard, SubmitOutputRefusesAGonePrinterWhateverPowerNotifySays) {
  EXPECT_TRUE(SubmitRefusesWithoutPower(true, 2004));
  for (long state : {2000L, 2001L, 2002L, 2003L})
    EXPECT_FALSE(SubmitRefusesWithoutPower(true, state));
  EXPECT_FALSE(SubmitRefusesWithoutPower(false, 2004));
}

}  // namespace
