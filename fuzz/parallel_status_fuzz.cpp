// Fuzz target over the parallel line's status rules: one read's verdict, the drawer majority,
// and the silence and power-off counters driven by the same bytes, with their promises.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "transport/parallel/parallel_status.h"
#include "transport/port/silence_test.h"
#include "transport/protocol/parallel_status_read.h"

using namespace parallel;

namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "parallel status property broken: %s\n", what);
    std::abort();
  }
}

bool IsFlag(int v) { return v == 0 || v == 1; }

bool SameFlags(const Flags& a, const Flags& b) {
  return a.coverOpen == b.coverOpen && a.paperEnd == b.paperEnd && a.offline == b.offline &&
         a.powerOff == b.powerOff && a.drawerState == b.drawerState && a.answered == b.answered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t ctl = data[0];
  const uint8_t* bytes = data + 1;
  const size_t n = size - 1;

  Flags start;
  start.coverOpen = ctl & 1;
  start.paperEnd = (ctl >> 1) & 1;
  start.offline = (ctl >> 2) & 1;
  start.powerOff = (ctl >> 3) & 1;
  start.drawerState = (ctl >> 4) & 1;
  start.answered = (ctl >> 5) & 1;

  Flags f = start;
  const ReadVerdict v = DecodeRead(bytes, n, f);
  Require(IsFlag(f.coverOpen) && IsFlag(f.paperEnd) && IsFlag(f.offline) && IsFlag(f.powerOff) &&
              IsFlag(f.drawerState) && IsFlag(f.answered),
          "flags stay 0 or 1");
  if (v.vote != DrawerVote::None) {
    Require(!f.coverOpen && !f.paperEnd && !f.offline && !f.powerOff && f.answered,
            "an online block clears every fault and counts as an answer");
    if (v.vote == DrawerVote::Open) Require(f.drawerState == 1, "open vote");
    if (v.vote == DrawerVote::Closed) Require(f.drawerState == 0, "closed vote");
  } else {
    Require(f.drawerState == start.drawerState, "only an online block moves the drawer");
  }
  if (v.vote == DrawerVote::Tie) Require(f.drawerState == start.drawerState, "a tie keeps it");
  if (f.coverOpen && !start.coverOpen)
    Require(f.offline && !f.paperEnd, "a cover-open block is offline without paper end");
  if (n == 0) Require(SameFlags(f, start), "an empty read changes nothing");
  if (!start.answered && f.answered) Require(n > 0, "an answer needs bytes");

  // A read decoded again leaves the flags as they are.
  Flags again = f;
  const ReadVerdict v2 = DecodeRead(bytes, n, again);
  Require(v2.processIdSeen == v.processIdSeen, "process-ID verdict repeats");
  Require(v2.vote == DrawerVote::Tie || SameFlags(again, f), "decoding is idempotent");

  // The counters, driven by the bytes as read times and NUL outcomes.
  for (int kind = 0; kind < 3; ++kind) {
    ports::SilenceTest t(kind);
    int run = 0;
    for (size_t i = 0; i < n; ++i) {
      const unsigned long ms = bytes[i];
      const bool counts = kind == 0 ? ms >= 50 : kind == 1 ? ms <= 125 : false;
      run = counts ? run + 1 : 0;
      const bool probe = t.AfterRead(ms);
      const int need = kind == 0 ? 2 : 3;
      Require(probe == (kind != 2 && run == need), "probe at the run's end");
      if (probe) run = 0;
    }
  }
  PowerWatch w;
  Flags pf = start;
  pf.powerOff = 0;
  int failuresInARow = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool written = (bytes[i] & 1) != 0;
    // Now and then the printer answers again.
    if ((bytes[i] & 6) == 6) pf.answered = 1;
    const int answeredBefore = pf.answered;
    // Misses count only while the printer is answering: those of a printer already reported
    // off do not start the next run.
    failuresInARow = (written || !answeredBefore) ? 0 : failuresInARow + 1;
    const bool off = w.AfterWrite(written, pf);
    Require(off == (failuresInARow >= 2),
            "off at the second failure in a row of a printer that had answered");
    if (off) {
      failuresInARow = 0;
      Require(pf.powerOff == 1 && pf.answered == 0, "off clears answered");
    }
  }
  return 0;
}
