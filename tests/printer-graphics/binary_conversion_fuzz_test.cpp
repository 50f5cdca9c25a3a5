/*
 * Runs 20000 fuzz iterations from a fixed seed and expects no fault description.
 */
#include <gtest/gtest.h>

#include "tests/printer-graphics/binary_conversion_fuzz.h"

TEST(BinaryConversionFuzz, RandomTextsKeepTheModesPromises) {
  EXPECT_EQ("", RunBinaryConversionFuzz(20261214, 20000));
}
