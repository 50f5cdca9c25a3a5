// The parallel status thread's decisions: what one read says and when a printer that stops
// taking data is reported off.
#include "transport/parallel/parallel_status.h"
#include "transport/protocol/parallel_status_read.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using parallel::DecodeRead;
using parallel::DrawerVote;
using parallel::Flags;

// One row of the decoding table: the bytes of a single read, the flags before it, the flags
// DecodeRead must leave behind, and the drawer vote and process-ID sighting its verdict must
// report.
struct ReadCase {
  const char* what;
  std::vector<uint8_t> bytes;
  Flags before;
  Flags after;
  DrawerVote vote;
  bool processId;
};

// Builds Flags from arguments in the order cover, paper, offline, power, drawer, answered, so F(0,
// 0, 0, 0, 1, 1) is a printer with no faults, drawer state 1 and answered set; every table below
// depends on this argument order.
Flags F(int cover, int paper, int offline, int power, int drawer, int answered) {
  Flags f;
  f.coverOpen = cover;
  f.paperEnd = paper;
  f.offline = offline;
  f.powerOff = power;
  f.drawerState = drawer;
  f.answered = answered;
  return f;
}

// Compares the six flags one at a time rather than the whole struct, so a failure names the field
// and carries the case's description.
void ExpectFlags(const Flags& want, const Flags& got, const char* what) {
  EXPECT_EQ(want.coverOpen, got.coverOpen) << what;
  EXPECT_EQ(want.paperEnd, got.paperEnd) << what;
  EXPECT_EQ(want.offline, got.offline) << what;
  EXPECT_EQ(want.powerOff, got.powerOff) << what;
  EXPECT_EQ(want.drawerState, got.drawerState) << what;
  EXPECT_EQ(want.answered, got.answered) << what;
}

// Each case starts from a fixed prior state so the table shows which flags a read overwrites and
// which it keeps: `faulty` has every fault set and answered clear, `open` has only offline and
// drawer state 1.
TEST(ParallelDecodeRead, OneReadByTable) {
  const Flags faulty = F(1, 1, 1, 1, 0, 0);
  const Flags open = F(0, 0, 1, 0, 1, 0);
  const ReadCase cases[] = {
      {"nothing read", {}, faulty, faulty, DrawerVote::None, false},
      {"online, pin 3 low", {0x10, 0, 0, 0}, faulty, F(0, 0, 0, 0, 1, 1), DrawerVote::Open, false},
      {"online, pin 3 high",
       {0x14, 0, 0, 0x0F},
       open,
       F(0, 0, 0, 0, 0, 1),
       DrawerVote::Closed,
       false},
      {"three blocks 10 14 10: the majority is open",
       {0x10, 0, 0, 0, 0x14, 0, 0, 0, 0x10, 0, 0, 0},
       faulty,
       F(0, 0, 0, 0, 1, 1),
       DrawerVote::Open,
       false},
      {"two blocks 10 14: a tie keeps the state",
       {0x10, 0, 0, 0, 0x14, 0, 0, 0},
       faulty,
       F(0, 0, 0, 0, 0, 1),
       DrawerVote::Tie,
       false},
      {"near end in the normal form: online with drawer vote",
       {0x14, 0, 3, 0x0F},
       open,
       F(0, 0, 0, 0, 0, 1),
       DrawerVote::Closed,
       false},
      {"near end in the other form: faults cleared, drawer and answered kept",
       {0x14, 0, 3, 0},
       open,
       F(0, 0, 0, 0, 1, 0),
       DrawerVote::None,
       false},
      {"cover open",
       {0x3C, 0, 0, 0},
       F(0, 1, 0, 1, 1, 1),
       F(1, 0, 1, 0, 1, 1),
       DrawerVote::None,
       false},
      {"cover open, other form",
       {0x38, 0, 0x0F, 0x0F},
       F(0, 1, 0, 0, 0, 0),
       F(1, 0, 1, 0, 0, 0),
       DrawerVote::None,
       false},
      {"paper end",
       {0x1C, 0, 0x0F, 0x0F},
       F(1, 0, 0, 1, 0, 1),
       F(0, 1, 1, 0, 0, 1),
       DrawerVote::None,
       false},
      {"offline online-form with another first byte: nothing",
       {0x18, 0, 0, 0},
       open,
       open,
       DrawerVote::None,
       false},
      {"one to three bytes: a sign of life",
       {0x12},
       faulty,
       F(1, 1, 1, 1, 0, 1),
       DrawerVote::None,
       false},
      {"three bytes", {0x37, 0x22, 0x46}, faulty, F(1, 1, 1, 1, 0, 1), DrawerVote::None, false},
      {"process-ID reply alone",
       {0x37, 0x22, 0x46, 0x46, 0x46, 0x46, 0x00},
       open,
       open,
       DrawerVote::None,
       true},
      {"process-ID reply after a block: the block counts",
       {0x14, 0, 0, 0, 0x37, 0x22, 0x46, 0x46, 0x46, 0x46, 0x00},
       open,
       F(0, 0, 0, 0, 0, 1),
       DrawerVote::Closed,
       true},
      {"process-ID reply first, then a block",
       {0x37, 0x22, 0x46, 0x46, 0x46, 0x46, 0x00, 0x10, 0, 0, 0},
       faulty,
       F(0, 0, 0, 0, 1, 1),
       DrawerVote::Open,
       true},
  };
  for (const ReadCase& c : cases) {
    // The flags are copied per case because DecodeRead updates them in place; the verdict carries
    // only the vote, the process-ID sighting and whether power came back.
    Flags f = c.before;
    const parallel::ReadVerdict v = DecodeRead(c.bytes.data(), c.bytes.size(), f);
    ExpectFlags(c.after, f, c.what);
    EXPECT_EQ(c.vote, v.vote) << c.what;
    EXPECT_EQ(c.processId, v.processIdSeen) << c.what;
  }
}

// A printer reported off comes back with whatever block its state gives: each block of a printer
// that is on ends the report, or one back with its paper near end stays "not taking data".
TEST(ParallelDecodeRead, EveryBlockOfAPrinterThatIsOnEndsAPowerOffReport) {
  // powerBack must agree with powerOff afterwards: a true verdict must have cleared powerOff, a
  // false one must have left it at 1.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool powerBack;
  };
  // Six near-end blocks in the other form, 24 bytes, to show that a longer run of them still ends
  // a power-off report.
  const std::vector<uint8_t> sixNearEnd = {0x14, 0, 3, 0, 0x14, 0, 3, 0, 0x14, 0, 3, 0,
                                           0x14, 0, 3, 0, 0x14, 0, 3, 0, 0x14, 0, 3, 0};
  const Case cases[] = {
      {"online", {0x14, 0, 0, 0}, true},
      {"near end, normal form", {0x14, 0, 3, 0x0F}, true},
      {"near end, other form", {0x14, 0, 3, 0}, true},
      {"six near-end blocks", sixNearEnd, true},
      {"cover open", {0x3C, 0, 0, 0}, true},
      {"cover open, other form", {0x38, 0, 0x0F, 0x0F}, true},
      {"paper end", {0x1C, 0, 0x0F, 0x0F}, true},
      {"offline first byte in the online form", {0x18, 0, 0, 0}, false},
      {"a stray reply byte", {0x12}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    // Every case starts as a printer reported off and otherwise clean, so powerOff is the flag
    // whose change is checked.
    Flags f = F(0, 0, 0, 1, 0, 0);
    const parallel::ReadVerdict v = DecodeRead(c.bytes.data(), c.bytes.size(), f);
    EXPECT_EQ(c.powerBack, v.powerBack) << c.what;
    EXPECT_EQ(c.powerBack ? 0 : 1, f.powerOff) << c.what;
  }
}

TEST(ParallelDrawerMajority, CountsGroupsFromTheEnd) {
  struct Case {
    std::vector<uint8_t> bytes;
    DrawerVote vote;
  };
  // Votes are taken over 4-byte groups counted from the end: {0x14, 0x10, 0, 0, 0} is five bytes,
  // which is one group starting at 0x10 and a leading 0x14 that never votes, so the result is
  // Open; three bytes make no group and give None, and one group each way is a Tie.
  const Case cases[] = {
      {{}, DrawerVote::None},
      {{0x10, 0, 0}, DrawerVote::None},
      {{0x10, 0, 0, 0}, DrawerVote::Open},
      // Groups are counted from the end: the leading stray byte is not a group's first.
      {{0x14, 0x10, 0, 0, 0}, DrawerVote::Open},
      {{0x14, 0, 0, 0, 0x14, 0, 0, 0, 0x10, 0, 0, 0}, DrawerVote::Closed},
      {{0x3C, 0, 0, 0, 0x20, 0, 0, 0}, DrawerVote::Tie},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.vote, parallel::DrawerMajority(c.bytes.data(), c.bytes.size()));
}

// Only the first call wants a probe; each later one changes a single input from it: a nonzero
// first argument, a true second argument, answered cleared, or a cover-open or paper-end fault
// (each of these with offline also set).
TEST(ParallelPowerWatch, ProbesOnlyAQuietAnsweredPrinterWithoutFaults) {
  const Flags ok = F(0, 0, 0, 0, 0, 1);
  EXPECT_TRUE(parallel::PowerWatch::WantsNulProbe(0, false, ok));
  EXPECT_FALSE(parallel::PowerWatch::WantsNulProbe(4, false, ok));
  EXPECT_FALSE(parallel::PowerWatch::WantsNulProbe(0, true, ok));
  EXPECT_FALSE(parallel::PowerWatch::WantsNulProbe(0, false, F(0, 0, 0, 0, 0, 0)));
  EXPECT_FALSE(parallel::PowerWatch::WantsNulProbe(0, false, F(1, 0, 1, 0, 0, 1)));
  EXPECT_FALSE(parallel::PowerWatch::WantsNulProbe(0, false, F(0, 1, 1, 0, 0, 1)));
}

// `written` lists each write's outcome in order and offAt is the index of the write whose
// AfterWrite first reports the printer off, or -1 if none does; two failures in a row are needed,
// so {true, true, false, false} reports at index 3.
TEST(ParallelPowerWatch, TwoFailuresInARowReportThePrinterOff) {
  struct Case {
    std::vector<bool> written;
    int answered;
    int offAt;
  };
  const Case cases[] = {
      {{false, false}, 1, 1},
      {{true, false, true, false, true}, 1, -1},  // single failures between good ones: nothing
      {{false, true, false, true, false}, 1, -1},
      {{true, true, false, false}, 1, 3},
      {{false, false, false, false}, 1, 1},  // reported once: the printer no longer counts
      {{false, false, false}, 0, -1},        // as answered until it answers again
  };
  for (const Case& c : cases) {
    parallel::PowerWatch w;
    Flags f = F(0, 0, 0, 0, 0, c.answered);
    int firstOff = -1;
    for (size_t i = 0; i < c.written.size(); ++i) {
      // A report must come with powerOff set, answered cleared and the watch's failure count reset
      // to 0; a second report in the same sequence fails the test.
      if (w.AfterWrite(c.written[i], f)) {
        EXPECT_LT(firstOff, 0) << "reported twice";
        if (firstOff < 0) firstOff = static_cast<int>(i);
        EXPECT_EQ(1, f.powerOff);
        EXPECT_EQ(0, f.answered);
        EXPECT_EQ(0, w.Failures());
      }
    }
    EXPECT_EQ(c.offAt, firstOff);
    // Without a report powerOff must still be 0, since in these sequences only a report sets it.
    if (c.offAt < 0) {
      EXPECT_EQ(0, f.powerOff);
    }
  }
}

// A printer reported off, written to while it is off, then back: its first missed write after
// it answered again starts a new run, and only the second in a row reports it off again.
TEST(ParallelPowerWatch, ARunStartsAgainOnceThePrinterAnsweredAgain) {
  parallel::PowerWatch w;
  Flags f = F(0, 0, 0, 0, 0, 1);
  // The first miss starts a run and the second reports; the five misses after it find answered
  // already cleared and must stay silent.
  EXPECT_FALSE(w.AfterWrite(false, f));
  ASSERT_TRUE(w.AfterWrite(false, f));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(w.AfterWrite(false, f)) << "unanswered write " << i;
  // Clearing powerOff and setting answered is what the decoding tests above show a status block
  // from a printer that is on doing to the flags; after it, the watch needs two fresh misses, so
  // the run from before the return does not carry over.
  f.powerOff = 0;
  f.answered = 1;  // its status blocks came back
  EXPECT_FALSE(w.AfterWrite(false, f)) << "one missed write after its return";
  EXPECT_EQ(0, f.powerOff);
  EXPECT_TRUE(w.AfterWrite(false, f));
  EXPECT_EQ(1, f.powerOff);
}

}  // namespace
