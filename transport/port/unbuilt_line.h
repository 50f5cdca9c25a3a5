#pragma once
// The line of a deliverable whose transport is not built yet: it names no connection, so every
// InitPort is refused and a claim ends with 112 after the claim time, as with a printer that is
// not there. Nothing of another transport is linked in.
#include <cstdint>
#include <string>

#include "transport/port/line_contract.h"
#include "transport/port/port_address.h"

class UnbuiltLine {
 public:
  struct Traits : ports::LineTraits {
    static constexpr bool kSharedAcrossProcesses = false;
    static constexpr int kNoAnswerCode = 106;
  };

  static bool KeyOf(const PortAddress&, std::string*) { return false; }
  bool Open(const PortAddress&) { return false; }
  void Close() {}
  int ReadWaiting(uint8_t*, unsigned long) { return 0; }
  bool Write(const uint8_t*, long) { return false; }
  unsigned long OutputQueued() { return 0; }
  unsigned long ReplyDeadlineMs(unsigned long, unsigned long, unsigned long) const { return 100; }
  bool ReadyForData(const std::string&, bool*) { return false; }
  void NoteClaimSignals() {}
  bool SignalLostSinceClaim() { return false; }
  template <class Status>
  void Supervise(Status&) {}
};
