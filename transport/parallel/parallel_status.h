#pragma once
// What the parallel line's status thread decides from the passes before this one: the
// power-off count of NUL writes the printer did not take. One read's verdict is decided with
// the other lines' decoders (transport/protocol/parallel_status_read.h); the silence test that
// decides when to probe the printer is the port's (ports::SilenceTest). Portable.
#include <cstddef>
#include <cstdint>

#include "transport/protocol/parallel_status_read.h"

namespace parallel {

// The power-off watch: on a pass that read nothing, with no output going out, from a printer
// that has answered and shows neither cover open nor paper end, one NUL byte is written. Only
// these probes count: the second in a row that the printer does not take reports a printer
// that has answered off. An output write it does not take counts nothing (a printer busy with a
// long job, or holding its data, is not off; the writer reports that write's failure itself),
// and any write it takes ends the run.
class PowerWatch {
 public:
  // Whether this pass writes the NUL byte.
  static bool WantsNulProbe(int bytesRead, bool writing, const Flags& flags) {
    return bytesRead == 0 && !writing && flags.answered && !flags.coverOpen && !flags.paperEnd;
  }
  // One write's outcome, `probe` for the NUL byte above; true: the printer is off now
  // (flags.powerOff set, answered cleared).
  bool AfterWrite(bool written, bool probe, Flags& flags);
  int Failures() const { return failures_; }

 private:
  int failures_ = 0;
};

}  // namespace parallel
