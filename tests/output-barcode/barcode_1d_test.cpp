/*
 * Checks the ESC/POS bytes the barcode builder emits for one-dimensional symbologies. Each kCases
 * row fills BarcodeArgs and BarcodeSettings and goes through BuildBarcodeCommand under one of two
 * entries, PrintBarCode or the inline escape, and its output must equal a hex header (optional GS
 * f, then GS w, GS h, ESC a, GS H, GS k m n) followed by the data bytes. Other tests cover the
 * configured module width, the narrow fallback module, refused requests that must leave the output
 * empty, the 255-byte length limit, BuildPrintBarCode's station, printer and decoding checks, and
 * MakePrintBarCode's fixed buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output/barcode.h"
#include "tests/output-barcode/hex.h"

using namespace escpos;

namespace {

// One table row. expectedHex covers every command up to and including GS k m n, so n is written in
// the hex and must equal the size of expectedData.
struct Case1D {
  const char* name;
  long symbology;
  std::string data;
  long height;
  long width;
  long alignment;
  // -11, -12 and -13 appear in the table as GS H 30, 31 and 32.
  long textPosition;
  long mapMode;
  // Only 42 and 56 put GS f in front (30 and 31); with 0 no GS f is emitted, which is why the
  // module-width test shifts its offset by three for those two values.
  long recLineChars;
  BarcodeEntry entry;
  const char* expectedHex;   // everything before the data bytes
  std::string expectedData;  // the bytes after GS k m n
};

// A cellSize1D of 0 leaves the module width to be chosen from the width, as the rows expect.
// EXPECT rather than ASSERT lets the caller still compare whatever bytes came back, with the row's
// name on the failure.
std::vector<uint8_t> build(const Case1D& c, long cellSize1D = 0) {
  BarcodeArgs args;
  args.data = c.data;
  args.symbology = c.symbology;
  args.height = c.height;
  args.width = c.width;
  args.alignment = c.alignment;
  args.textPosition = c.textPosition;
  BarcodeSettings settings;
  settings.mapMode = c.mapMode;
  settings.recLineChars = c.recLineChars;
  settings.cellSize1D = cellSize1D;
  std::vector<uint8_t> out;
  EXPECT_EQ(BuildBarcodeCommand(args, settings, c.entry, out), kBarcodeOk) << c.name;
  return out;
}

// Short aliases so the table rows stay on few lines.
const BarcodeEntry kMethod = BarcodeEntry::PrintBarCode;
const BarcodeEntry kInline = BarcodeEntry::InlineEscape;

// Reading the first row: height 162 gives GS h A3 (163, the table always shows height plus one,
// held between 1 and 255), alignment -2 gives ESC a 31, text position -13 gives GS H 32,
// recLineChars 42 adds GS f 30, and eleven digits give n = 0B. The EAN-8 pair shows width 200
// takes module 2 and 201 takes 3. Twips 1440 and thousandths 1000 give the same height byte B5,
// and map mode 9 gives 65 for 100, as dots do.
const Case1D kCases[] = {
    {"UPC-A, 11 digits, width 300 takes module 3, HRI font A below", 101, "01234567890", 162, 300,
     -2, -13, 1, 42, kMethod, "1D 66 30 1D 77 03 1D 68 A3 1B 61 31 1D 48 32 1D 6B 41 0B",
     "01234567890"},
    {"Code 39 best fit against width 300", 108, "ABC", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 03 1D 68 33 1B 61 30 1D 48 30 1D 6B 45 03", "ABC"},
    {"Code 39 inline fits against twice the width", 108, "ABC", 50, 300, -1, -11, 1, 0, kInline,
     "1D 77 06 1D 68 33 1B 61 30 1D 48 30 1D 6B 45 03", "ABC"},
    {"Code 39 that fits nowhere falls back to 2", 108, "ABC", 50, 10, -1, -11, 1, 0, kMethod,
     "1D 77 02 1D 68 33 1B 61 30 1D 48 30 1D 6B 45 03", "ABC"},
    {"ITF that fits nowhere falls back to 1", 106, "1234", 50, 10, -1, -11, 1, 0, kMethod,
     "1D 77 01 1D 68 33 1B 61 30 1D 48 30 1D 6B 46 04", "1234"},
    {"ITF exact product fills the width", 106, "1234", 50, 256, -1, -11, 1, 0, kMethod,
     "1D 77 06 1D 68 33 1B 61 30 1D 48 30 1D 6B 46 04", "1234"},
    {"Codabar rounded products", 107, "A123B", 50, 300, -3, -12, 1, 56, kMethod,
     "1D 66 31 1D 77 05 1D 68 33 1B 61 32 1D 48 31 1D 6B 47 05", "A123B"},
    {"Code 93 counts two more characters", 109, "ABC", 50, 330, -1, -11, 1, 0, kMethod,
     "1D 77 05 1D 68 33 1B 61 30 1D 48 30 1D 6B 48 03", "ABC"},
    {"EAN-8 below 201 is 2", 103, "1234567", 50, 200, -1, -11, 1, 0, kMethod,
     "1D 77 02 1D 68 33 1B 61 30 1D 48 30 1D 6B 44 07", "1234567"},
    {"EAN-8 at 201 is 3", 103, "1234567", 50, 201, -1, -11, 1, 0, kMethod,
     "1D 77 03 1D 68 33 1B 61 30 1D 48 30 1D 6B 44 07", "1234567"},
    {"EAN-13 at 475 is 5", 104, "123456789012", 50, 475, -1, -11, 1, 0, kMethod,
     "1D 77 05 1D 68 33 1B 61 30 1D 48 30 1D 6B 43 0C", "123456789012"},
    {"UPC-E up to 66 is 2", 102, "01234567890", 50, 66, -1, -11, 1, 0, kMethod,
     "1D 77 02 1D 68 33 1B 61 30 1D 48 30 1D 6B 42 0B", "01234567890"},
    {"UPC-E above 256 is 6", 102, "01234567890", 50, 257, -1, -11, 1, 0, kMethod,
     "1D 77 06 1D 68 33 1B 61 30 1D 48 30 1D 6B 42 0B", "01234567890"},
    {"bar height 300 is held at 255", 108, "A", 300, 300, -1, -11, 1, 0, kMethod,
     "1D 77 05 1D 68 FF 1B 61 30 1D 48 30 1D 6B 45 01", "A"},
    {"bar height 0 gives 1", 108, "A", 0, 300, -1, -11, 1, 0, kMethod,
     "1D 77 05 1D 68 01 1B 61 30 1D 48 30 1D 6B 45 01", "A"},
    {"a negative bar height does not wrap", 108, "A", -5, 300, -1, -11, 1, 0, kMethod,
     "1D 77 05 1D 68 01 1B 61 30 1D 48 30 1D 6B 45 01", "A"},
    {"an alignment given as a dot position centres", 108, "A", 0, 300, 150, -11, 1, 0, kMethod,
     "1D 77 05 1D 68 01 1B 61 31 1D 48 30 1D 6B 45 01", "A"},
    {"twips: 1440 high is 181 dots plus one, 2880 wide is 360 dots", 101, "01234567890", 1440, 2880,
     -1, -11, 2, 0, kMethod, "1D 77 03 1D 68 B5 1B 61 30 1D 48 30 1D 6B 41 0B", "01234567890"},
    {"thousandths of an inch", 101, "01234567890", 1000, 2000, -1, -11, 3, 0, kMethod,
     "1D 77 03 1D 68 B5 1B 61 30 1D 48 30 1D 6B 41 0B", "01234567890"},
    {"hundredths of a millimetre", 101, "01234567890", 1000, 5000, -1, -11, 4, 0, kMethod,
     "1D 77 03 1D 68 48 1B 61 30 1D 48 30 1D 6B 41 0B", "01234567890"},
    {"an unknown map mode counts dots", 101, "01234567890", 100, 300, -1, -11, 9, 0, kMethod,
     "1D 77 03 1D 68 65 1B 61 30 1D 48 30 1D 6B 41 0B", "01234567890"},
    {"parsed Code 128 gets {C and packs digit pairs", 123, "123456", 50, 300, -1, -11, 1, 0,
     kMethod, "1D 77 05 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 05", "\x7B\x43\x0C\x22\x38"},
    {"parsed Code 128 counts every code-set switch it built", 123, "{C1234{A", 50, 300, -1, -11, 1,
     0, kMethod, "1D 77 05 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 06", "{C\x0C\x22{A"},
    // Plain Code 128 starts in set A unless the data names its set or holds a character that
    // only set B has (60..7F); "{x" pairs are functions, "{{" the brace.
    {"plain Code 128 that begins in set B is kept", 110, "{B12ab", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 03 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 06", "{B12ab"},
    {"plain Code 128 that begins in set C is kept", 110, "{C1234", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 03 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 06", "{C1234"},
    {"plain Code 128 with lower case gets {B", 110, "Hello128", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 02 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 0A", "{BHello128"},
    {"plain Code 128 of upper case and digits keeps {A", 110, "ABC123", 50, 300, -1, -11, 1, 0,
     kMethod, "1D 77 02 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 08", "{AABC123"},
    {"5F is in set A", 110, "A_B", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 03 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 05", "{AA_B"},
    {"60 is not", 110, "A`B", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 03 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 05", "{BA`B"},
    {"nor is 7F", 110, "AB\x7F", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 03 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 05", "{BAB\x7F"},
    {"a control character stays in set A", 110, "A\tB", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 03 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 05", "{AA\tB"},
    {"FNC1 is a function, not a set B character", 110, "{1AB", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 03 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 06", "{A{1AB"},
    {"FNC1 before lower case", 110, "{1ab", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 03 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 06", "{B{1ab"},
    {"the brace itself is set B", 110, "A{{B", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 03 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 06", "{BA{{B"},
    {"plain Code 128 of digits counts half its length", 110, "1234", 50, 300, -1, -11, 1, 0,
     kMethod, "1D 77 05 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 06", "{A1234"},
    {"plain Code 128 that holds {A gets no prefix", 110, "x{Ay", 50, 300, -1, -11, 1, 0, kMethod,
     "1D 77 04 1D 68 33 1B 61 30 1D 48 30 1D 6B 49 04", "x{Ay"},
};

}  // namespace

// Both sides are turned into hex text so a mismatch prints readable bytes; the row's name tells
// which case failed.
TEST(Barcode1D, CommandBytes) {
  for (const auto& c : kCases) {
    const auto expected = concat({hexBytes(c.expectedHex), textBytes(c.expectedData)});
    EXPECT_EQ(hexText(build(c)), hexText(expected)) << c.name;
  }
}

// With cellSize1D 4, every PrintBarCode row must show GS w 04 whatever its width, while the same
// row under the inline escape must give the same bytes with cellSize1D 4 as with 0.
TEST(Barcode1D, ConfiguredModuleWidthWinsForTheMethodOnly) {
  for (const auto& c : kCases) {
    if (c.entry != kMethod) continue;
    const auto out = build(c, 4);
    // GS f is three bytes, so GS w starts at offset 3 when recLineChars is 42 or 56 and at offset
    // 0 otherwise.
    const size_t at = c.recLineChars == 42 || c.recLineChars == 56 ? 3 : 0;
    // Guards the three-byte slice below from reading past the end of a short output.
    ASSERT_GT(out.size(), at + 2) << c.name;
    EXPECT_EQ(hexText({out.begin() + at, out.begin() + at + 3}), "1D 77 04") << c.name;
    Case1D inlineCase = c;
    inlineCase.entry = kInline;
    EXPECT_EQ(hexText(build(inlineCase, 4)), hexText(build(inlineCase, 0)))
        << c.name << ": the inline escape chooses from the width";
  }
}

// A build may choose another module width for Code 39 and Code 93 that fit nowhere; every other
// symbology and every fitting width stay as they are.
TEST(Barcode1D, NarrowFallbackModuleAppliesToCode39AndCode93Only) {
  // Unlike kCases, where Code 39 that fits nowhere gets module 2, narrowFallbackModule 1 here
  // gives module 1; ITF and Codabar rows give 1 either way.
  struct Fallback {
    const char* name;
    long symbology;
    const char* data;
    long width;
    int expected;
  } const cases[] = {
      {"Code 39 fits nowhere", 108, "ABC", 10, 1},
      {"Code 93 fits nowhere", 109, "ABC", 10, 1},
      {"Code 39 that fits keeps its width", 108, "ABC", 300, 3},
      {"ITF keeps its own fallback", 106, "1234", 10, 1},
      {"Codabar keeps its own fallback", 107, "A123A", 10, 1},
  };
  for (const auto& c : cases) {
    BarcodeArgs args;
    args.data = c.data;
    args.symbology = c.symbology;
    args.height = 50;
    args.width = c.width;
    args.alignment = -1;
    args.textPosition = -11;
    BarcodeSettings settings;
    settings.narrowFallbackModule = 1;
    std::vector<uint8_t> out;
    ASSERT_EQ(BuildBarcodeCommand(args, settings, kMethod, out), kBarcodeOk) << c.name;
    ASSERT_GE(out.size(), 3u) << c.name;
    // Reading GS w at offset 0 needs these default settings to emit no GS f in front of it.
    EXPECT_EQ(out[0], 0x1D) << c.name;
    EXPECT_EQ(out[1], 0x77) << c.name;
    EXPECT_EQ(out[2], c.expected) << c.name;
  }
}

// Unsupported or negative symbologies, wrong digit counts, an odd ITF length, text positions
// outside -11..-13, malformed parsed Code 128, and data whose count would not fit in one byte must
// all be refused.
TEST(Barcode1D, RefusedRequestsGive106AndNoBytes) {
  struct Refused {
    const char* name;
    long symbology;
    std::string data;
    long textPosition;
  };
  // The length rows: 256 Code 39 characters; 254 lower-case characters that the {B prefix would
  // take to 256; and {C with 512 digits, which packs to 2 + 256 = 258 code bytes.
  const Refused cases[] = {
      {"Standard 2 of 5", 105, "1234", -11},
      {"symbology 205", 205, "1234", -11},
      {"symbology 111", 111, "1234", -11},
      {"symbology 122", 122, "1234", -11},
      {"symbology 124", 124, "1234", -11},
      {"symbology 200", 200, "1234", -11},
      {"negative symbology", -1, "1234", -11},
      {"MaxiCode", 202, "1234", -11},
      {"UPC-A of 10 digits", 101, "0123456789", -11},
      {"UPC-E not starting with 0", 102, "11234567890", -11},
      {"EAN-13 of 11 digits", 104, "12345678901", -11},
      {"EAN-8 of 6 digits", 103, "123456", -11},
      {"ITF of odd length", 106, "123", -11},
      {"TextPosition -10", 108, "ABC", -10},
      {"TextPosition 0", 108, "ABC", 0},
      {"parsed Code 128, odd digit run", 123, "12345", -11},
      {"parsed Code 128, letter pair", 123, "{C12ab", -11},
      {"parsed Code 128, unknown function", 123, "{C12{X", -11},
      {"parsed Code 128, digit and letter", 123, "1a", -11},
      {"Code 39 of 256 characters", 108, std::string(256, 'A'), -11},
      {"plain Code 128 growing past 255 with its prefix", 110, std::string(254, 'a'), -11},
      {"parsed Code 128 of 258 code bytes", 123, "{C" + std::string(512, '1'), -11},
  };
  for (const auto& c : cases) {
    BarcodeArgs args;
    args.data = c.data;
    args.symbology = c.symbology;
    args.width = 300;
    args.textPosition = c.textPosition;
    // Pre-filling the buffer with a byte proves a refusal clears the output rather than just
    // appending nothing.
    std::vector<uint8_t> out = {0xAA};
    EXPECT_EQ(BuildBarcodeCommand(args, BarcodeSettings(), kMethod, out), kBarcodeIllegal)
        << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

// Each row lands exactly on 255 data bytes: 255 letters for Code 39, 253 lower-case letters plus
// the two-byte {B prefix, and {C plus 506 digits packed two per byte into 253 bytes.
TEST(Barcode1D, LongestDataStillCountsInOneByte) {
  const std::pair<long, std::string> cases[] = {
      {108, std::string(255, 'A')},
      {110, std::string(253, 'a')},
      {123, "{C" + std::string(506, '7')},
  };
  for (const auto& [symbology, data] : cases) {
    BarcodeArgs args;
    args.data = data;
    args.symbology = symbology;
    args.textPosition = -11;
    std::vector<uint8_t> out;
    ASSERT_EQ(BuildBarcodeCommand(args, BarcodeSettings(), kMethod, out), kBarcodeOk);
    // GS k m n is followed by exactly n bytes.
    const size_t header = 16;
    ASSERT_EQ(out.size(), header + 255) << symbology;
    EXPECT_EQ(out[header - 1], 0xFF) << symbology;
  }
}

// Only the receipt station on a thermal printer with rotation 1 is accepted. Conversion 1 reads
// character pairs and 2 reads groups of three digits; any other conversion is refused.
TEST(PrintBarCode, StateAndDecodingChecks) {
  struct Req {
    const char* name;
    long station;
    bool thermal;
    long rotate;
    long conversion;
    std::string data;
    long result;
    std::string payload;
  };
  // In the NUL row, nibble text 41420043 decodes to 41 42 00 43 and the payload stops before 00,
  // leaving AB with n = 2.
  const Req cases[] = {
      {"receipt, thermal, normal rotation", 2, true, 1, 0, "ABC", 0, "ABC"},
      {"journal station", 1, true, 1, 0, "ABC", 106, ""},
      {"slip station", 4, true, 1, 0, "ABC", 106, ""},
      {"impact printer", 2, false, 1, 0, "ABC", 106, ""},
      {"rotated", 2, true, 257, 0, "ABC", 106, ""},
      {"decimal", 2, true, 1, 2, "065066", 0, "AB"},
      {"decimal with ^ for 0", 2, true, 1, 2, "^65^66", 0, "AB"},
      {"decimal of five digits", 2, true, 1, 2, "06506", 106, ""},
      {"nibble", 2, true, 1, 1, "4142", 0, "AB"},
      {"nibble of odd length", 2, true, 1, 1, "414", 106, ""},
      {"unknown conversion", 2, true, 1, 3, "ABC", 106, ""},
      {"data ends at its first NUL", 2, true, 1, 1, "41420043", 0, "AB"},
  };
  // Every request is Code 39 at width 10, which fits nowhere and so gets module 2, and height 50,
  // which gives GS h 33, so one fixed header serves all successful rows.
  for (const auto& c : cases) {
    PrintBarCodeRequest request;
    request.station = c.station;
    request.thermalPrinter = c.thermal;
    request.rotateSpecial = c.rotate;
    request.binaryConversion = c.conversion;
    request.data = c.data;
    request.symbology = 108;
    request.height = 50;
    request.width = 10;
    request.alignment = -1;
    request.textPosition = -11;
    std::vector<uint8_t> out;
    EXPECT_EQ(BuildPrintBarCode(request, BarcodeSettings(), out), c.result) << c.name;
    if (c.result != 0) {
      EXPECT_TRUE(out.empty()) << c.name;
      continue;
    }
    // n is taken from the expected payload, not from the request text, because decoding changes
    // the length (065066 becomes two bytes).
    const auto expected = concat({hexBytes("1D 77 02 1D 68 33 1B 61 30 1D 48 30 1D 6B 45"),
                                  {static_cast<uint8_t>(c.payload.size())},
                                  textBytes(c.payload)});
    EXPECT_EQ(hexText(out), hexText(expected)) << c.name;
  }
}

// The expected bytes are the inline-escape row of kCases, module 6 for ABC at width 300.
TEST(MakePrintBarCode, WritesIntoTheCallersBufferOnlyWhatFits) {
  const auto expected = hexBytes("1D 77 06 1D 68 33 1B 61 30 1D 48 30 1D 6B 45 03 41 42 43");
  uint8_t buffer[64];
  // The 0xEE fill shows that bytes beyond the written command are left untouched.
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_EQ(
      MakePrintBarCode("ABC", 108, 50, 300, -1, -11, BarcodeSettings(), buffer, expected.size()),
      static_cast<int>(expected.size()));
  EXPECT_EQ(hexText({buffer, buffer + expected.size()}), hexText(expected));
  EXPECT_EQ(buffer[expected.size()], 0xEE);

  std::memset(buffer, 0xEE, sizeof buffer);
  // With one byte too little room the call returns 0 and buffer[0] still holds the fill, so
  // nothing partial is written.
  EXPECT_EQ(MakePrintBarCode("ABC", 108, 50, 300, -1, -11, BarcodeSettings(), buffer,
                             expected.size() - 1),
            0);
  EXPECT_EQ(buffer[0], 0xEE);
  // Refused symbologies (105, 202) also return 0 even with room to spare.
  EXPECT_EQ(
      MakePrintBarCode("ABC", 105, 50, 300, -1, -11, BarcodeSettings(), buffer, sizeof buffer), 0);
  EXPECT_EQ(
      MakePrintBarCode("ABC", 202, 50, 300, -1, -11, BarcodeSettings(), buffer, sizeof buffer), 0);
}

// Traced: height 80 gives GS h 51, alignment -2 gives ESC a 31, text position -13 gives GS H 32,
// recLineChars 42 adds GS f 30, and the 13 digits give GS k 43 0D; the module comes out as 3
// although cellSize1D is 6.
TEST(MakePrintBarCode, InlineBlockExample) {
  // ESC|33R s104h80w300a-2t-13d4901234567894e, with RecLineChars 42.
  BarcodeSettings settings;
  settings.recLineChars = 42;
  settings.cellSize1D = 6;  // not consulted by the inline escape
  uint8_t buffer[4096];
  const int n =
      MakePrintBarCode("4901234567894", 104, 80, 300, -2, -13, settings, buffer, sizeof buffer);
  const auto expected =
      concat({hexBytes("1D 66 30 1D 77 03 1D 68 51 1B 61 31 1D 48 32 1D 6B 43 0D"),
              textBytes("4901234567894")});
  ASSERT_EQ(n, static_cast<int>(expected.size()));
  EXPECT_EQ(hexText({buffer, buffer + n}), hexText(expected));
}
