/*
 * Checks the GS ( k sequences the builder emits for two-dimensional symbologies 201, 203 and 204,
 * the two-byte store length for long data, and refusals including data that would exceed
 * kMax2DCommandBytes. Each sequence opens with ESC a for the alignment, then one eight-byte
 * function per setting, a store function holding the data and a print function. build2D fixes the
 * entry to PrintBarCode; it either expects success itself or, given a result pointer, hands the
 * code back so refusal tests can inspect it.
 */
#include <gtest/gtest.h>

#include <string>

#include "output/barcode.h"
#include "tests/output-barcode/hex.h"

using namespace escpos;

namespace {

// The null default for result makes success the expectation; passing a pointer lets the caller
// check a refusal instead.
std::vector<uint8_t> build2D(long symbology, const std::string& data, long height, long width,
                             long alignment, long cellSize2D, long* result = nullptr,
                             long qrCodeSymbology = 204) {
  BarcodeArgs args;
  args.data = data;
  args.symbology = symbology;
  args.height = height;
  args.width = width;
  args.alignment = alignment;
  args.textPosition = 0;  // two-dimensional codes have no HRI and ignore it
  BarcodeSettings settings;
  settings.recLineChars = 42;  // the HRI font belongs to one-dimensional codes only
  settings.cellSize2D = cellSize2D;
  settings.qrCodeSymbology = qrCodeSymbology;
  std::vector<uint8_t> out;
  const long r = BuildBarcodeCommand(args, settings, BarcodeEntry::PrintBarCode, out);
  if (result) *result = r;
  else EXPECT_EQ(r, kBarcodeOk);
  return out;
}

}  // namespace

// Reading the QR row: alignment -2 gives ESC a 31, cellSize2D 4 gives 31 43 04, height 1 gives
// level 31 45 31, the store function 31 50 30 carries ABC with pL 06 (three data bytes plus cn fn
// m), and 31 51 30 prints. Height 255 gives level 33, the same as 3, width 0 gives module 1 and
// width 256 gives 10. With qrCodeSymbology 203, symbology 203 gets the 31 QR sequence.
TEST(Barcode2D, CommandBytes) {
  struct Case {
    const char* name;
    long symbology;
    long height;
    long width;
    long alignment;
    long cellSize2D;
    long qrCodeSymbology;
    const char* expected;
  };
  const Case cases[] = {
      {"QR code", 204, 1, 0, -2, 4, 204,
       "1B 61 31 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 31 "
       "1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30"},
      {"203 takes the symbol-type-35 sequence", 203, 5, 6, -1, 0, 204,
       "1B 61 30 1D 28 6B 03 00 35 42 05 1D 28 6B 03 00 35 41 05 1D 28 6B 03 00 35 43 06 "
       "1D 28 6B 03 00 35 44 06 1D 28 6B 06 00 35 50 3F 41 42 43 1D 28 6B 03 00 35 51 30"},
      {"PDF417", 201, 4, 9, -3, 3, 204,
       "1B 61 32 1D 28 6B 03 00 30 41 04 1D 28 6B 03 00 30 43 03 1D 28 6B 03 00 30 44 02 "
       "1D 28 6B 06 00 30 50 30 41 42 43 1D 28 6B 03 00 30 51 30"},
      {"QR module size from Width when no cell size is set", 204, 3, 7, 0, 0, 204,
       "1B 61 31 1D 28 6B 03 00 31 43 07 1D 28 6B 03 00 31 45 33 "
       "1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30"},
      {"QR level above H is held at H", 204, 255, 7, 0, 0, 204,
       "1B 61 31 1D 28 6B 03 00 31 43 07 1D 28 6B 03 00 31 45 33 "
       "1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30"},
      {"QR negative level is L, module size 0 becomes 1", 204, -1, 0, 0, 0, 204,
       "1B 61 31 1D 28 6B 03 00 31 43 01 1D 28 6B 03 00 31 45 30 "
       "1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30"},
      {"QR module size 256 does not wrap to 0", 204, 0, 256, 0, 0, 204,
       "1B 61 31 1D 28 6B 03 00 31 43 10 1D 28 6B 03 00 31 45 30 "
       "1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30"},
      {"PDF417 columns beyond 30 let the printer choose", 201, 255, 2, -1, 0, 204,
       "1B 61 30 1D 28 6B 03 00 30 41 00 1D 28 6B 03 00 30 43 02 1D 28 6B 03 00 30 44 02 "
       "1D 28 6B 06 00 30 50 30 41 42 43 1D 28 6B 03 00 30 51 30"},
      {"QRCode setting naming 203 swaps the pair", 203, 0, 0, 0, 4, 203,
       "1B 61 31 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
       "1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hexText(build2D(c.symbology, "ABC", c.height, c.width, c.alignment, c.cellSize2D,
                              nullptr, c.qrCodeSymbology)),
              hexText(hexBytes(c.expected)))
        << c.name;
  }
}

// storeAt is ESC a (3 bytes) plus the 8-byte setting functions before the store: two for QR (19),
// three for PDF417 (27), four for 203 (35). tail is the 8-byte print function. The stored count is
// length + 3, so 300 bytes give 303, written as 2F 01.
TEST(Barcode2D, StoreLengthCountsLongDataInTwoBytes) {
  struct Case {
    long symbology;
    size_t storeAt;  // offset of the store function's GS ( k
    size_t tail;     // bytes after the data
  };
  const Case cases[] = {{204, 19, 8}, {201, 27, 8}, {203, 35, 8}};
  for (size_t length : {252u, 253u, 300u, 4000u, 70000u / 3}) {
    const std::string data(length, 'x');
    for (const auto& c : cases) {
      const auto out = build2D(c.symbology, data, 1, 3, -1, 0);
      ASSERT_EQ(out.size(), c.storeAt + 8 + length + c.tail);
      const size_t stored = out[c.storeAt + 3] + 256u * out[c.storeAt + 4];
      EXPECT_EQ(stored, length + 3) << c.symbology << " " << length;
      // Offset 6 in GS ( k pL pH cn fn is fn; 0x50 marks the store function.
      EXPECT_EQ(out[c.storeAt + 6], 0x50);
    }
  }
}

// Each overhead is storeAt + 8 + tail from the previous test (35, 43, 51), so length + overhead +
// 1 is one byte past kMax2DCommandBytes.
TEST(Barcode2D, RefusedRequests) {
  const struct {
    const char* name;
    long symbology;
    size_t length;
  } cases[] = {
      {"MaxiCode", 202, 3},
      {"QR beyond the work area", 204, kMax2DCommandBytes - 35 + 1},
      {"PDF417 beyond the work area", 201, kMax2DCommandBytes - 43 + 1},
      {"type 35 beyond the work area", 203, kMax2DCommandBytes - 51 + 1},
  };
  for (const auto& c : cases) {
    // Starting from -1 makes a call that never writes the result fail.
    long result = -1;
    const auto out = build2D(c.symbology, std::string(c.length, 'x'), 1, 3, -1, 0, &result);
    EXPECT_EQ(result, kBarcodeIllegal) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
  // The boundary: QR data of exactly the limit minus 35 is accepted and fills kMax2DCommandBytes
  // exactly.
  long result = -1;
  EXPECT_EQ(build2D(204, std::string(kMax2DCommandBytes - 35, 'x'), 1, 3, -1, 0, &result).size(),
            kMax2DCommandBytes);
  EXPECT_EQ(result, kBarcodeOk);
}
