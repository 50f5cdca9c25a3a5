#include <gtest/gtest.h>

#include "tests/output-bitmap/bmp_fuzz.h"

// Runs 30000 damaged files through runBmpFuzz; empty text means every file passed.
TEST(BmpFuzz, DamagedFilesAreHandled) { EXPECT_EQ(runBmpFuzz(20261214, 30000), ""); }
