/*
 * Decides, pass by pass, when a possibly silent printer is probed, from read times or a NUL write.
 */
#include "transport/port/silence_test.h"

namespace ports {

bool SilenceTest::AfterRead(unsigned long readMs) {
  if (osKind_ == kOldNt) return false;
  const bool quiet = osKind_ == kWin9x ? readMs > 125 : readMs < 50;
  if (quiet) {
    count_ = 0;
    return false;
  }
  if (++count_ < (osKind_ == kWin9x ? 3 : 2)) return false;
  count_ = 0;
  return true;
}

}  // namespace ports
