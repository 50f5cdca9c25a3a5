/*
 * Checks DecodeBinaryConversion: mode 0 keeps bytes, NUL included; mode 1 joins character pairs
 * from each one's low four bits (':' 3A and '?' 3F give AF); mode 2 reads three-character decimal
 * groups with ^ as 0, stopping at a non-digit, taken modulo 256 (300 gives 2C). Odd pairs,
 * incomplete groups and modes outside 0..2 give no value; empty text decodes to nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "output/binary_conversion.h"
#include "tests/output-barcode/hex.h"

using namespace escpos;

TEST(BinaryConversion, Decodes) {
  struct Case {
    const char* name;
    std::string text;
    long mode;
    bool ok;
    const char* expected;
  };
  const Case cases[] = {
      {"none keeps every byte, NUL included", std::string("A\0B", 3), 0, true, "41 00 42"},
      {"nibble pairs", "4142", 1, true, "41 42"},
      {"nibble takes the low four bits of any character", ":?JO", 1, true, "AF AF"},
      {"nibble of odd length", "414", 1, false, ""},
      {"decimal groups", "065066255", 2, true, "41 42 FF"},
      {"decimal ^ reads as 0", "^^1^65", 2, true, "01 41"},
      {"decimal is taken modulo 256", "300", 2, true, "2C"},
      {"decimal group without digits is 0", "abc", 2, true, "00"},
      {"decimal stops at the first non-digit", "1x9", 2, true, "01"},
      {"decimal not a multiple of three", "06506", 2, false, ""},
      {"empty text decodes to nothing", "", 2, true, ""},
      {"unknown mode", "41", 3, false, ""},
      {"negative mode", "41", -1, false, ""},
  };
  for (const auto& c : cases) {
    const auto decoded = DecodeBinaryConversion(c.text, c.mode);
    ASSERT_EQ(decoded.has_value(), c.ok) << c.name;
    if (decoded) {
      EXPECT_EQ(hexText(*decoded), hexText(hexBytes(c.expected))) << c.name;
    }
  }
}
