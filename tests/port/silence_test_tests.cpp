// The silence test of the parallel and USB lines: which passes probe a printer that may have
// gone quiet, by the Windows kind the line runs on.
#include "transport/port/silence_test.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each row: the Windows kind and the read times of successive passes; the passes that probe.
TEST(SilenceTest, ProbesPerWindowsKind) {
  struct Case {
    int kind;
    std::vector<unsigned long> readMs;
    std::vector<bool> probes;
  };
  const Case cases[] = {
      // Overlapped: quick reads never probe; the second slow read in a row does.
      {0, {0, 10, 49}, {false, false, false}},
      {0, {50, 60, 70, 80}, {false, true, false, true}},
      {0, {50, 10, 50, 50}, {false, false, false, true}},
      // Windows 9x: reads of 125 ms or less count, the third probes; a long read clears.
      {1, {0, 100, 125, 100, 100, 100}, {false, false, true, false, false, true}},
      {1, {100, 100, 126, 100, 100}, {false, false, false, false, false}},
      // NT before 5 never probes on read times.
      {2, {0, 200, 0}, {false, false, false}},
  };
  for (const Case& c : cases) {
    ports::SilenceTest t(c.kind);
    EXPECT_EQ(c.kind == 2, t.UsesNulWrite());
    for (size_t i = 0; i < c.readMs.size(); ++i)
      EXPECT_EQ(c.probes[i], t.AfterRead(c.readMs[i])) << "kind " << c.kind << " pass " << i;
  }
  ports::SilenceTest nt4(2);
  EXPECT_TRUE(nt4.AfterNulWrite(false));
  EXPECT_FALSE(nt4.AfterNulWrite(true));
}

}  // namespace
