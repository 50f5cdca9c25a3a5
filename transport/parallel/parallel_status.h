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
// that has answered and shows neither cover open nor paper end, one NUL byte is written. Every
// write counts, the NUL bytes and the output alike: the second in a row that the printer does
// not take reports a printer that has answered off. A write it takes ends the run. The probes
// alone would never see a printer switched off while output keeps going (no pass is quiet), nor
// one whose silence a DLE EOT 2 probe took for cover open and paper end (no probe follows).
class PowerWatch {
 public:
  // Whether this pass writes the NUL byte.
  static bool WantsNulProbe(int bytesRead, bool writing, const Flags& flags) {
    return bytesRead == 0 && !writing && flags.answered && !flags.coverOpen && !flags.paperEnd;
  }
  // One write's outcome; true: the printer is off now (flags.powerOff set, answered cleared).
  bool AfterWrite(bool written, Flags& flags);
  int Failures() const { return failures_; }

 private:
  int failures_ = 0;
};

}  // namespace parallel
