// PrintNormal and its kin end to end: what the printer receives for a receipt of every escape
// sequence, for raw commands, decoded data, rotated text, logos, and receipts too long to print.
#include <string>

#include "tests/printer-text/text_e2e_fixture.h"

using namespace testco;

namespace text_e2e {
namespace {

// Stretches of print data beside the bytes each must give, in the order they are printed.
struct Fragment {
  const char* data;
  std::string expected;  // hex
};

std::string ResetA() { return kResetA; }

// Inline barcodes as the object's settings give them (MapMode dots, 42 characters: HRI font A,
// the cell sizes the fixture stores).
// EAN-13 4901234567894, height 80, width 300, centred, text below: GS f 0 (HRI font A), GS w 3,
// GS h 81, ESC a 1, GS H 2, GS k 67 with the thirteen digits.
const char kEan13[] =
    "1D 66 30 1D 77 03 1D 68 51 1B 61 31 1D 48 32 1D 6B 43 0D "
    "34 39 30 31 32 33 34 35 36 37 38 39 34";
// QR code HELLO, width 4, left, no text: ESC a 0, then GS ( k: module size 4, error correction,
// store the data, print the symbol.
const char kQrHello[] =
    "1B 61 30 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 33 "
    "1D 28 6B 08 00 31 50 30 48 45 4C 4C 4F 1D 28 6B 03 00 31 51 30";

TEST_F(TextE2E, AReceiptOfEverySequenceReachesThePrinterByteForByte) {
  PrinterConfig config;
  config.topLogo = 2;
  config.topLogoAlign = 1;
  Configure(config);
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);

  // Logos are translated when they are set and inserted as they were then.
  ASSERT_EQ(0, Call(co, "SetLogo", {L(1), S("\x1B|cALOGO\n")}));
  ASSERT_EQ(0, Call(co, "SetLogo", {L(2), S("THANKS")}));
  ExpectExactly(co, "");

  const std::string R = ResetA();
  const Fragment fragments[] = {
      {"\x1B|cA\x1B|bC\x1B|2CSHOP\n", "1B 61 31 1B 45 31 1B 21 68 53 48 4F 50 0A " + R},
      {"\x1B|N\x1B|rA\x1B|uC12.50\x1B|!uC\n",
       "1B 61 30 1B 45 30 1B 2D 30 1B 21 40 1B 61 32 1B 2D 31 31 32 2E 35 30 1B 2D 30 0A " + R},
      {"\x1B|2uCU2\x1B|!uC\x1B|rA\n", "1B 2D 32 55 32 1B 2D 30 0A " + R},
      {"\x1B|rvCREV\x1B|!rvC\x1B|rCred\x1B|!rC\n", "1D 42 01 52 45 56 1D 42 30 72 65 64 0A " + R},
      // Sizes: GS ! width 3, ESC ! double height, GS ! 3 x 4, then width 2 keeps the height.
      {"\x1B|3hC\x1B|2vC\x1B|4vC\x1B|2hCBIG\x1B|1C\n",
       "1D 21 20 1B 21 50 1D 21 23 1D 21 13 42 49 47 1B 21 40 0A " + R},
      {"\x1B|3lF\x1B|lF\x1B|20uF", "0A 0A 0A 0A 1B 33 28 0A 1B 33 3C"},
      {"\x1B|3B\x1B|12B", "1C 70 03 30 1C 70 01 30"},
      {"\x1B|3E\x1B\x74\x10|", "1B 74 10 7C"},
      {"\x1B|9Z", "1B 7C 39 5A"},
      {"\x1B|tL\x1B|bL", "1B 61 31 4C 4F 47 4F 0A " + R + " 54 48 41 4E 4B 53"},
      {"\x1B|sL\x1B|rF\x1B|2fT\x1B|iC\x1B|sC\x1B|5sP\n", "0A " + R},
      {"\x1B|33Rs104h80w300a-2t-13d4901234567894e", kEan13},
      {"\x1B|fP", "0A 0A 0A 0A 0A 1B 6D 1B 61 31 1C 70 02 30 1B 61 30"},
      {"\x1B|P", "1B 6D 1B 61 31 1C 70 02 30 1B 61 30"},
  };
  std::string data, expected = R + " 1B 33 3C";  // the block's prefix and line spacing 60
  for (const Fragment& p : fragments) {
    data += p.data;
    expected += " " + p.expected;
  }
  EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S(data)}));
  ExpectExactly(co, Bytes(expected));
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
}

// A two-dimensional code carries 00 in its length fields: it must arrive whole, and so must
// embedded bytes of any value (decoded from nibble data here, where 00 can be expressed). Each
// job is one write, which tells its lone 00 bytes from a port's idle NUL probes.
TEST_F(TextE2E, BytesOfAnyValueArriveWholeThroughBarcodesAndEmbeddedData) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  const std::string qr = Bytes(kQrHello);
  ASSERT_NE(std::string::npos, qr.find('\0'));
  EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S("\x1B|13Rs204w4dHELLOe")}));
  ExpectOneWrite(co, Bytes(ResetA() + " 1B 33 3C") + qr);

  co.SetPropertyNumber(kBinaryConversion, 1);
  // Nibbles are the low four bits of each character ("1;" is 1B): ESC | 4 E with the four
  // bytes 00 00 01 1B, then 00 and "A" as text.
  const std::string nibbles =
      "1;7<3445"
      "0000011;00"
      "41";
  EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S(nibbles)}));
  ExpectOneWrite(co, Bytes(ResetA() + " 1B 33 3C 00 00 01 1B 00 41"));
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
}

TEST_F(TextE2E, DecodedDataRawCommandsAndLineSpacing) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  const std::string prefix = ResetA() + " 1B 33 3C";
  struct Case {
    const char* what;
    long binaryConversion;
    const char* data;
    long result;
    std::string expected;  // hex; empty: nothing sent
  } cases[] = {
      {"nibbles", 1, "4142", 0, prefix + " 41 42"},
      {"odd nibbles", 1, "414", 106, ""},
      {"decimal", 2, "065066", 0, prefix + " 41 42"},
      {"decimal with ^", 2, "06^", 0, prefix + " 3C"},
      {"decimal of bad length", 2, "12345", 106, ""},
      {"blank", 0, "     ", 0, ""},
      {"empty", 0, "", 0, ""},
      {"stored image", 0, "\x1C\x70\x01", 0, "1C 70 01 30"},
      {"tab positions", 0, "\x1B\x44\x08\x10\x18", 0, "1B 44 08 10 18 00"},
      {"another station", 0, "abc", 106, ""},
      {"rejected inline barcode", 0, "abc\x1B|8Rs105dXYe\n", 106, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    co.SetPropertyNumber(kBinaryConversion, c.binaryConversion);
    const long station = std::string(c.what) == "another station" ? 7 : 2;
    EXPECT_EQ(c.result, Call(co, "PrintNormal", {L(station), S(c.data)}));
    EXPECT_EQ(c.result, co.GetPropertyNumber(kResultCode));
    ExpectExactly(co, Bytes(c.expected));
  }
  co.SetPropertyNumber(kBinaryConversion, 0);

  // Line spacing follows RecLineSpacing in the MapMode's unit.
  struct Spacing {
    long mapMode, spacing;
    const char* escThree;
  } spacings[] = {
      {1, 200, "1B 33 FF"}, {1, 0, "1B 33 01"}, {4, 423, "1B 33 3C"}, {2, 60, "1B 33 10"}};
  for (const Spacing& s : spacings) {
    SCOPED_TRACE(s.spacing);
    co.SetPropertyNumber(kMapMode, s.mapMode);
    co.SetPropertyNumber(kRecLineSpacing, s.spacing);
    EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S("x")}));
    ExpectExactly(co, Bytes(ResetA() + " " + s.escThree + " 78"));
  }
  // PrintImmediate prints as PrintNormal does; PrintTwoNormal is refused.
  co.SetPropertyNumber(kMapMode, 1);
  co.SetPropertyNumber(kRecLineSpacing, 30);
  EXPECT_EQ(0, Call(co, "PrintImmediate", {L(2), S("ab")}));
  EXPECT_EQ(106, Call(co, "PrintTwoNormal", {L(2), S("ab"), S("cd")}));
  ExpectExactly(co, Bytes(prefix + " 61 62"));
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
}

TEST_F(TextE2E, ImpactPrinterSpacingAndColour) {
  PrinterConfig config;
  config.deviceName = "DotPrint30";
  Configure(config);
  ASSERT_TRUE(Sim().Do("set model impact"));
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  // 33 characters: the colour reset string; 30 dots of spacing: 30 / 3.333 rounded, plus 16.
  const std::string reset = "1B 45 30 1B 2D 30 1B 21 46 1B 72 30 1B 61 30";
  EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S("\x1B|rCr\x1B|!rC\x1B|rvC\x1B|N\n")}));
  ExpectExactly(
      co, Bytes(reset + " 1B 33 19 1B 72 01 72 1B 72 30 1B 45 30 1B 2D 30 1B 21 40 1B 72 30 0A " +
                reset));
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
}

TEST_F(TextE2E, ValidateDataAndSetLogoAnswerWithoutPrinting) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  EXPECT_EQ(0, Call(co, "ValidateData", {L(7), S("plain text\n")}));
  EXPECT_EQ(106, Call(co, "ValidateData", {L(2), S("\x1B|8Rs105dXYe")}));
  EXPECT_EQ(106, Call(co, "SetLogo", {L(3), S("x")}));
  co.SetPropertyNumber(kBinaryConversion, 1);
  EXPECT_EQ(106, Call(co, "ValidateData", {L(2), S("414")}));
  co.SetPropertyNumber(kBinaryConversion, 0);
  // A logo that fails keeps the one before.
  EXPECT_EQ(0, Call(co, "SetLogo", {L(1), S("TOP")}));
  EXPECT_EQ(106, Call(co, "SetLogo", {L(1), S("\x1B|8Rs105dXYe")}));
  ExpectExactly(co, "");
  EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S("\x1B|tL")}));
  ExpectExactly(co, Bytes(ResetA() + " 1B 33 3C 54 4F 50"));

  co.SetPropertyNumber(3, 0);  // disabled
  EXPECT_EQ(105, Call(co, "PrintNormal", {L(2), S("x")}));
  EXPECT_EQ(105, Call(co, "ValidateData", {L(2), S("x")}));
  EXPECT_EQ(105, Call(co, "SetLogo", {L(1), S("x")}));
  ExpectExactly(co, "");
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
  EXPECT_EQ(103, Call(co, "PrintNormal", {L(2), S("x")}));
  EXPECT_EQ(103, Call(co, "ValidateData", {L(2), S("x")}));
  EXPECT_EQ(103, Call(co, "SetLogo", {L(1), S("x")}));
}

// Rotated text goes out only in whole lines, ahead of the line that completes it; text still
// waiting when the rotation ends is printed on the page, not lost.
TEST_F(TextE2E, RotatedTextIsPrintedInWholeLinesOnAPageSizedByTheWidestLine) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  const std::string R = ResetA();
  EXPECT_EQ(0, Call(co, "RotatePrint", {L(2), L(258)}));
  EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S("abc")}));
  ExpectExactly(co, Bytes("1B 4C 1B 54 31"));
  EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S("def\x1B|4vC\n")}));
  // Three line feeds for the fourfold height, then both blocks without line spacing.
  ExpectExactly(co, Bytes("0A 0A 0A " + R + " 61 62 63 " + R + " 64 65 66 1D 21 03 0A " + R));
  EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S("\x1B|2Cxy\n")}));
  EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S("12345678901234567890")}));
  ExpectExactly(co, Bytes(R + " 1B 21 60 78 79 0A " + R));
  // The last line still waits: ending the rotation prints it, then the page of 20 columns.
  EXPECT_EQ(0, Call(co, "RotatePrint", {L(2), L(1)}));
  ExpectExactly(co, Bytes(R + " 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 0A "
                              "1B 57 00 00 00 00 00 02 E0 01 1B 0C 1B 53"));
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
}

// A long receipt prints whole; one whose translation passes the cap is refused whole.
TEST_F(TextE2E, A100KilobyteReceiptPrintsWholeAndAnOversizedOneSendsNothing) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  std::string data, expected = Bytes(ResetA() + " 1B 33 3C");
  const std::string reset = Bytes(ResetA());
  for (int line = 0; data.size() < 100 * 1024; ++line) {
    std::string text = "Item " + std::to_string(line) + "  2 x 3.25      6.50 ABCDEFGHIJ";
    data += text + "\n";
    expected += text + "\n" + reset;
  }
  EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S(data)}));
  ExpectExactly(co, expected);

  // 4200 requests for 255 line feeds each: over a megabyte of output from 29 KB of data.
  std::string flood;
  for (int i = 0; i < 4200; ++i) flood += "\x1B|255lF";
  EXPECT_EQ(106, Call(co, "PrintNormal", {L(2), S(flood)}));
  ExpectExactly(co, "");
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
}

}  // namespace
}  // namespace text_e2e
