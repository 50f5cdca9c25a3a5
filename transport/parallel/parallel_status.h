#pragma once
// What the parallel line's status thread decides from one read and from the passes before it:
// the read's verdict (its last status block, the drawer by majority over the read's blocks,
// the process-identifier reply) and the power-off count of NUL writes the printer did not take
// (the silence test that decides when to probe the printer is the port's, ports::SilenceTest).
// Portable.
#include <cstddef>
#include <cstdint>

namespace parallel {

// The printer-side flags one read can change.
struct Flags {
  int coverOpen = 0;
  int paperEnd = 0;
  int offline = 0;
  int powerOff = 0;
  int drawerState = 0;   // raw: 1 = connector pin 3 low
  int answered = 0;      // the printer has answered since the last power-off detection
};

enum class DrawerVote { None, Open, Closed, Tie };

struct ReadVerdict {
  bool processIdSeen = false;
  // The drawer vote of an online block: a tie asks for automatic status back again.
  DrawerVote vote = DrawerVote::None;
};

// Over the first bytes of the four-byte groups of `bytes`, walking back from the last group:
// more 0x10 (pin 3 low) than 0x14 -> Open, more 0x14 -> Closed, as many -> Tie.
DrawerVote DrawerMajority(const uint8_t* bytes, size_t count);

// Decodes one read into `flags`: the process-identifier reply (taken off the end where it
// follows a status block), then the last four bytes as an automatic-status-back block, or a
// read of 1 to 3 bytes as a sign of life.
ReadVerdict DecodeRead(const uint8_t* bytes, size_t count, Flags& flags);

// The power-off watch: on a pass that read nothing, with no output going out, from a printer
// that has answered and shows neither cover open nor paper end, one NUL byte is written. Every
// write counts, the NUL bytes and the output alike: the second in a row that the printer does
// not take reports a printer that has answered off. A write it takes ends the run.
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
