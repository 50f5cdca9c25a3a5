/*
 * Tests DecodeSettingText and DecodeSettingDword, which read a raw registry value (its type, bytes
 * and length) as a string or as a 32-bit number. A wrong type or size gives false and leaves the
 * output as it was.
 */
#include "runtime/settings_decode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace opos_runtime {
namespace {

// The data lives in a heap block of exactly the returned length, so a read past it is an
// AddressSanitizer report rather than luck.
std::unique_ptr<char[]> ExactBlock(const std::string& bytes) {
  // An empty value still gets a one-byte block, but the length passed for it stays 0.
  std::unique_ptr<char[]> block(new char[bytes.size() ? bytes.size() : 1]);
  std::copy(bytes.begin(), bytes.end(), block.get());
  return block;
}

TEST(DecodeSettingText, TakesOnlyStringsAndStopsAtTheReturnedLength) {
  struct Case {
    uint32_t type;
    std::string bytes;
    bool ok;
    std::string text;
  };
  // Text is read only from kRegSz and kRegExpandSz. It ends at the first NUL within the length,
  // needs no terminator, and holds at most 255 characters: 256 characters are refused, but 255
  // followed by a NUL are accepted.
  const Case cases[] = {
      {kRegSz, std::string("COM1\0", 5), true, "COM1"},
      {kRegSz, "COM1", true, "COM1"},  // stored without a terminator
      {kRegExpandSz, std::string("COM2\0", 5), true, "COM2"},
      {kRegSz, std::string("CO\0M9", 5), true, "CO"},
      {kRegSz, "", true, ""},
      {kRegSz, std::string(255, 'x'), true, std::string(255, 'x')},
      {kRegSz, std::string(256, 'x'), false, ""},
      {kRegSz, std::string(255, 'x') + std::string(1, '\0'), true, std::string(255, 'x')},
      {kRegBinary, "COM1", false, ""},
      {kRegDword, std::string("\x01\0\0\0", 4), false, ""},
  };
  for (const Case& c : cases) {
    auto block = ExactBlock(c.bytes);
    // The sentinel shows that a refused value leaves the output untouched.
    std::string out = "unchanged";
    bool ok = DecodeSettingText(c.type, block.get(), c.bytes.size(), &out);
    EXPECT_EQ(c.ok, ok) << "type " << c.type << " length " << c.bytes.size();
    EXPECT_EQ(c.ok ? c.text : "unchanged", out) << "type " << c.type;
  }
}

TEST(DecodeSettingDword, TakesOnlyFourByteNumbers) {
  struct Case {
    uint32_t type;
    std::string bytes;
    bool ok;
    uint32_t value;
  };
  // Only a kRegDword of exactly four bytes is read, low byte first: "\x34\x12\0\0" gives 0x1234.
  const Case cases[] = {
      {kRegDword, std::string("\x07\0\0\0", 4), true, 7},
      {kRegDword, "\xFF\xFF\xFF\xFF", true, 0xFFFFFFFFu},
      {kRegDword, std::string("\x34\x12\0\0", 4), true, 0x1234},
      {kRegDword, std::string("\x07\0", 2), false, 0},
      {kRegDword, std::string("\x07\0\0\0\0\0\0\0", 8), false, 0},
      {kRegSz, std::string("1\0", 2), false, 0},
      {kRegBinary, std::string("\x07\0\0\0", 4), false, 0},
  };
  for (const Case& c : cases) {
    auto block = ExactBlock(c.bytes);
    uint32_t out = 0xA5A5A5A5u;
    bool ok = DecodeSettingDword(c.type, block.get(), c.bytes.size(), &out);
    EXPECT_EQ(c.ok, ok) << "type " << c.type << " length " << c.bytes.size();
    EXPECT_EQ(c.ok ? c.value : 0xA5A5A5A5u, out) << "type " << c.type;
  }
}

}  // namespace
}  // namespace opos_runtime
