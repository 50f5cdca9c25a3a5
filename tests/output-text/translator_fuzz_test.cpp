/*
 * Runs the translator fuzz driver for 1500 inputs at each of four fixed seeds and expects no
 * property to fail.
 */
#include <gtest/gtest.h>

#include "tests/output-text/translator_fuzz.h"

namespace {

TEST(TranslatorFuzz, ArbitraryPrintDataKeepsEveryProperty) {
  for (std::uint32_t seed : {1u, 2u, 3u, 20261214u})
    EXPECT_EQ(escpos_test::RunTranslatorFuzz(seed, 1500), "");
}

}  // namespace
