#pragma once
// The silence test of a line whose printer sends nothing unasked while all is well (parallel,
// USB): one counter across the status thread's passes that decides when a printer that may
// have gone quiet is probed with DLE EOT 2. Portable.
#include "transport/port/os_kind.h"

namespace ports {

// Overlapped (kNt5OrLater): reads that take 50 ms or more count, a quicker one clears the count,
// and the second in a row probes. Windows 9x: reads of 125 ms or less count, a longer one
// clears, and the third probes. NT before 5: the pass writes one NUL byte and probes when the
// printer did not take it.
class SilenceTest {
 public:
  explicit SilenceTest(int osKind) : osKind_(osKind) {}
  bool UsesNulWrite() const { return osKind_ == kOldNt; }
  // kNt5OrLater and kWin9x: the pass's read took `readMs`; true: probe now.
  bool AfterRead(unsigned long readMs);
  // kOldNt: whether the pass's NUL byte was written; true: probe now.
  bool AfterNulWrite(bool written) const { return !written; }

 private:
  int osKind_;
  int count_ = 0;
};

}  // namespace ports
