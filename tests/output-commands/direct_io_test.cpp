// DirectIO: the data's decoding by BinaryConversion and the command each
// DirectIO number becomes.
#include <string>

#include <gtest/gtest.h>

#include "output/direct_io.h"
#include "tests/output-text/byte_text.h"

namespace {

using escpos::BuildDirectIO;
using escpos::DirectIOOutcome;
using escpos::DirectIORoute;
using escpos_test::Bytes;
using escpos_test::Hex;

// Each case checks the accept flag, and the decoded bytes only when accepted; the "unchanged" seed
// means an accepted decode must replace the output, not append to it.
TEST(DirectIOData, DecodingByBinaryConversion) {
  struct Case {
    long mode;
    std::string text;
    bool accepted;
    const char* decoded;
  };
  // Mode 0 passes bytes through, the 00 included (the string is built with length 3). Mode 1 joins
  // character pairs by their low nibbles: "1B40" gives 1,2 -> 12 and 4,0 -> 40; odd lengths are
  // refused. Mode 2 reads three-digit groups with '^' counting as 0, so "^^0" is 00; groups above
  // 255, non-digits and lengths not a multiple of 3 are refused.
  const Case cases[] = {
      {0,
       std::string("A\x00"
                   "B",
                   3),
       true, "41 00 42"},
      {1, "1B40", true, "12 40"},  // each character gives its low four bits: 'B' is 2
      {1, "?0", true, "F0"},
      {1, "1B4", false, ""},
      {1, "", true, ""},
      {2, "027064^^0255", true, "1B 40 00 FF"},
      {2, "02706", false, ""},
      {2, "256", false, ""},  // above a byte: no silent truncation to 00
      {2, "999", false, ""},
      {2, " 27", false, ""},
      {2, "-01", false, ""},
      {2, "0x1", false, ""},
      {3, "00", false, ""},  // an unknown conversion sends nothing and says so
      {-1, "00", false, ""},
  };
  for (const Case& c : cases) {
    std::string decoded = "unchanged";
    EXPECT_EQ(escpos::DecodeDirectIOData(c.text, c.mode, decoded), c.accepted)
        << c.mode << " " << c.text;
    if (c.accepted) {
      EXPECT_EQ(Hex(decoded), Hex(Bytes(c.decoded))) << c.mode << " " << c.text;
    }
  }
}

TEST(DirectIO, CommandsAndTheirRoutes) {
  struct Case {
    const char* what;
    long command, data;
    std::string text;
    long mode;
    bool thermal;
    long answer;
    DirectIORoute route;
    const char* bytes;
  };
  const std::string escPos("\x1B$\x05", 3);
  // Command 110 takes the first data characters of the text before decoding: count 3 of "027064"
  // keeps "027", decoded to 1B. A count above the length takes all; negative counts, down to the
  // most negative 32-bit value, answer 106. 100 appends 00 after an ESC $ n and otherwise sends
  // the whole text, whatever the count. 101 takes the port-write route. 111 and 112 need a thermal
  // printer and a known PTR_BM_ name and use data's low byte as the logo number (0x102 gives 02).
  // Unknown commands answer 0 with no route.
  const Case cases[] = {
      {"110 takes *pData characters", 110, 2, "ABCD", 0, true, 0, DirectIORoute::Submit, "41 42"},
      {"110 count above the length", 110, 99, "AB", 0, true, 0, DirectIORoute::Submit, "41 42"},
      {"110 count 0", 110, 0, "AB", 0, true, 0, DirectIORoute::Submit, ""},
      {"110 negative count", 110, -1, "AB", 0, true, 106, DirectIORoute::None, ""},
      {"110 most negative count", 110, -2147483647L - 1, "AB", 0, true, 106, DirectIORoute::None,
       ""},
      {"110 count cuts decimal data", 110, 3, "027064", 2, true, 0, DirectIORoute::Submit, "1B"},
      {"110 keeps 00 bytes", 110, 3, std::string("\x1D\x00\x31", 3), 0, true, 0,
       DirectIORoute::Submit, "1D 00 31"},
      {"100 ESC $ n", 100, 0, escPos, 0, true, 0, DirectIORoute::Submit, "1B 24 05 00"},
      {"100 other data", 100, 1, "ABCD", 0, true, 0, DirectIORoute::Submit, "41 42 43 44"},
      {"101 straight to the port", 101, 0, "1B40", 1, true, 0, DirectIORoute::PortWrite, "12 40"},
      {"101 odd nibble count", 101, 0, "1B4", 1, true, 106, DirectIORoute::None, ""},
      {"111 centre", 111, 1, "PTR_BM_CENTER", 0, true, 0, DirectIORoute::Submit,
       "1B 61 31 1C 70 01 30 0A"},
      {"112 right, low byte", 112, 0x102, "PTR_BM_RIGHT", 0, true, 0, DirectIORoute::Submit,
       "1B 61 32 1C 70 02 30 0A"},
      {"111 left", 111, 3, "PTR_BM_LEFT", 0, true, 0, DirectIORoute::Submit,
       "1B 61 30 1C 70 03 30 0A"},
      {"111 unknown name", 111, 1, "PTR_BM_MIDDLE", 0, true, 106, DirectIORoute::None, ""},
      {"111 impact printer", 111, 1, "PTR_BM_LEFT", 0, false, 106, DirectIORoute::None, ""},
      {"other command", 5, 1, "ABCD", 0, true, 0, DirectIORoute::None, ""},
      {"bad decimal data", 110, 3, "300", 2, true, 106, DirectIORoute::None, ""},
  };
  for (const Case& c : cases) {
    const DirectIOOutcome out = BuildDirectIO(c.command, c.data, c.text, c.mode, c.thermal);
    EXPECT_EQ(out.resultCode, c.answer) << c.what;
    EXPECT_EQ(out.route, c.route) << c.what;
    EXPECT_EQ(Hex(out.bytes), Hex(Bytes(c.bytes))) << c.what;
  }
}

}  // namespace
