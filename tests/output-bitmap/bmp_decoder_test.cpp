/*
 * Checks DecodeBmp and DecodeBmpDots against files built with buildBmp. KnownPixels decodes each
 * well-formed file into RGB pixels and also straight into dots, and compares both with hand-worked
 * values. MalformedFilesGiveAStatusAndNoImage feeds broken files and requires the same status from
 * both decoders, with their outputs left empty. StatusesMapToResultCodes checks the result and
 * extended codes BmpStatusResult gives for each status.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "output/bmp_decoder.h"
#include "tests/output-bitmap/bmp_builder.h"

using namespace escpos;

namespace {

// Pixels of a decoded image as 0xRRGGBB, top row first.
std::vector<uint32_t> pixelsOf(const RgbImage& image) {
  std::vector<uint32_t> out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixel(x, y);
      // The pixel's three bytes are red, green and blue, packed into 0xRRGGBB so whole rows
      // compare as plain numbers.
      out.push_back((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
    }
  return out;
}

// Each row holds three bytes per pixel in blue, green, red order, as the expected pixels below
// show: bytes 1, 2, 3 decode as 0x030201.
BmpFile file24(int32_t width, int32_t height, std::vector<std::vector<uint8_t>> rows) {
  BmpFile f;
  f.width = width;
  f.height = height;
  f.rows = std::move(rows);
  return f;
}

}  // namespace

TEST(BmpDecoder, KnownPixels) {
  struct Case {
    const char* name;
    BmpFile file;
    int width;
    int height;
    std::vector<uint32_t> pixels;
  };
  BmpFile oneBit;
  oneBit.width = 10;
  oneBit.height = 2;
  oneBit.bitCount = 1;
  oneBit.palette = {0x000000, 0xFFFFFF};
  // In the top row, palette entry 1 is white, so pixels 0, 2 and 9 are white. 0x40 supplies the
  // last two of the ten bits, and its remaining bits lie past the width and must be ignored.
  oneBit.rows = {{0xA0, 0x40}, {0x5F, 0xC0}};  // 1010000001 / 0101111111

  BmpFile oneBitWhiteFirst = oneBit;  // index 1 prints: the file's bits are the dots
  // Swapping the two entries inverts every expected pixel.
  oneBitWhiteFirst.palette = {0xFFFFFF, 0x000000};

  BmpFile oneBitNoWhite;  // neither entry is pure white: every pixel prints
  oneBitNoWhite.width = 3;
  oneBitNoWhite.height = 1;
  oneBitNoWhite.bitCount = 1;
  oneBitNoWhite.palette = {0x808080, 0xFE0000};
  oneBitNoWhite.rows = {{0xA0}};

  BmpFile fourBit;
  fourBit.width = 3;
  fourBit.height = -2;  // top-down
  fourBit.bitCount = 4;
  fourBit.palette = {0x000000, 0x112233, 0x445566, 0x778899, 0xFF0000};
  // Pixels are read high nibble first, so 0x12, 0x30 gives indices 1, 2, 3 and 0x40, 0x10 gives 4,
  // 0, 1.
  fourBit.rows = {{0x12, 0x30}, {0x40, 0x10}};

  BmpFile eightBit;
  eightBit.width = 2;
  eightBit.height = 2;
  eightBit.bitCount = 8;
  eightBit.palette = {0x0000FF, 0x00FF00};
  eightBit.colorsUsed = 2;
  // The expected pixel for index 7 is 0x000000.
  eightBit.rows = {{0, 1}, {1, 7}};  // index 7 lies past the two-colour palette

  BmpFile core;
  core.infoSize = 12;
  core.width = 2;
  core.height = 1;
  core.bitCount = 8;
  // All 256 entries of three bytes each are filled, and index 3 is the only distinct colour.
  core.palette = std::vector<uint32_t>(256, 0x808080);
  core.palette[3] = 0xABCDEF;
  core.rows = {{3, 0}};

  BmpFile rgb32;
  rgb32.width = 2;
  rgb32.height = 1;
  rgb32.bitCount = 32;
  // The bytes are blue, green, red and unused, so 30 20 10 decode as 0x102030.
  rgb32.rows = {{0x30, 0x20, 0x10, 0x00, 0xFF, 0xFF, 0xFF, 0x00}};

  BmpFile rgb555;
  rgb555.width = 2;
  rgb555.height = 1;
  rgb555.bitCount = 16;
  // Without masks, 16 bits split 5-5-5. 0x7C00 sets all five red bits and 0x7FFF all fifteen, and
  // each full five-bit field decodes to 255.
  rgb555.rows = {{0x00, 0x7C, 0xFF, 0x7F}};  // pure red, white

  BmpFile masks565;
  masks565.width = 2;
  masks565.height = 1;
  masks565.bitCount = 16;
  masks565.compression = 3;
  masks565.masks = {0xF800, 0x07E0, 0x001F};
  // 0x07E0 fills the six green bits and 0x001F the five blue ones.
  masks565.rows = {{0xE0, 0x07, 0x1F, 0x00}};  // pure green, pure blue

  BmpFile masks32v5;
  masks32v5.infoSize = 124;
  masks32v5.width = 1;
  masks32v5.height = 1;
  masks32v5.bitCount = 32;
  masks32v5.compression = 3;
  // The bytes 11 22 33 become red 0x11, green 0x22, blue 0x33.
  masks32v5.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};  // R G B in byte order
  masks32v5.rows = {{0x11, 0x22, 0x33, 0x00}};

  BmpFile lastRowUnpadded = file24(1, 2, {{1, 2, 3}, {4, 5, 6}});
  // The decoder must accept a file that ends without the last row's padding.
  lastRowUnpadded.padLastRow = false;

  const Case cases[] = {
      {"1 bit, 10 wide, bottom-up", oneBit, 10, 2, {0xFFFFFF, 0,        0xFFFFFF, 0,
                                                    0,        0,        0,        0,
                                                    0,        0xFFFFFF, 0,        0xFFFFFF,
                                                    0,        0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                                    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
      {"1 bit, white first", oneBitWhiteFirst, 10, 2, {0,        0xFFFFFF, 0,        0xFFFFFF,
                                                       0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                                       0xFFFFFF, 0,        0xFFFFFF, 0,
                                                       0xFFFFFF, 0,        0,        0,
                                                       0,        0,        0,        0}},
      {"1 bit, no white entry", oneBitNoWhite, 3, 1, {0xFE0000, 0x808080, 0xFE0000}},
      {"4 bit, top-down",
       fourBit,
       3,
       2,
       {0x112233, 0x445566, 0x778899, 0xFF0000, 0x000000, 0x112233}},
      {"8 bit, short palette", eightBit, 2, 2, {0x0000FF, 0x00FF00, 0x00FF00, 0x000000}},
      {"core header with colour triples", core, 2, 1, {0xABCDEF, 0x808080}},
      {"24 bit bottom-up",
       file24(2, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}),
       2,
       2,
       {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
      {"24 bit top-down",
       file24(2, -2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}),
       2,
       2,
       {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
      {"24 bit, last row without padding", lastRowUnpadded, 1, 2, {0x030201, 0x060504}},
      {"32 bit, fourth byte ignored", rgb32, 2, 1, {0x102030, 0xFFFFFF}},
      {"16 bit 5-5-5", rgb555, 2, 1, {0xFF0000, 0xFFFFFF}},
      {"16 bit bit fields 5-6-5 after a 40-byte header", masks565, 2, 1, {0x00FF00, 0x0000FF}},
      {"32 bit bit fields inside a 124-byte header", masks32v5, 1, 1, {0x112233}},
  };
  for (const auto& c : cases) {
    const auto bytes = buildBmp(c.file);
    RgbImage image;
    // ASSERT ends the test at the first refusal, since the checks after it would read an empty
    // image.
    ASSERT_EQ(DecodeBmp(bytes.data(), bytes.size(), image), BmpStatus::Ok) << c.name;
    EXPECT_EQ(image.width, c.width) << c.name;
    EXPECT_EQ(image.height, c.height) << c.name;
    EXPECT_EQ(pixelsOf(image), c.pixels) << c.name;

    // Straight to dots: every pixel but pure white prints, nothing past the width is set.
    MonoImage expected(c.width, c.height);
    // Pixel i lies at column i % width, row i / width; in the 10-wide case, pixel 13 is column 3
    // of row 1.
    for (size_t i = 0; i < c.pixels.size(); ++i)
      if (c.pixels[i] != 0xFFFFFF) expected.SetDot(int(i) % c.width, int(i) / c.width);
    MonoImage dots;
    ASSERT_EQ(DecodeBmpDots(bytes.data(), bytes.size(), dots), BmpStatus::Ok) << c.name;
    EXPECT_EQ(dots.width, c.width) << c.name;
    EXPECT_EQ(dots.height, c.height) << c.name;
    EXPECT_EQ(dots.bits, expected.bits) << c.name;
  }
}

TEST(BmpDecoder, MalformedFilesGiveAStatusAndNoImage) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    BmpStatus status;
  };
  const auto good = buildBmp(file24(2, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}));
  // Changes one field of the 2 by 2 description before writing, so the builder keeps the other
  // fields consistent with it.
  auto with = [&](auto change) {
    BmpFile f = file24(2, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    change(f);
    return buildBmp(f);
  };
  // Overwrites 32 bits at a byte offset of the finished file: 10 is the pixel offset, 14 the info
  // header size, 18 the width and 22 the height.
  auto patched = [&](size_t at, uint32_t value) {
    auto b = good;
    put32(b, at, value);
    return b;
  };
  auto truncated = [&](size_t keep) {
    return std::vector<uint8_t>(good.begin(), good.begin() + keep);
  };

  // Under 14 bytes gives TooShort, even for the first 13 bytes of a good file, while a whole file
  // header with nothing after it is BadFormat. Width 100000 is TooBig, but width 16000 is expected
  // as BadFormat, so it passes the size limit and then fails on pixel data the small file lacks. A
  // height of INT_MIN is TooBig rather than read as a top-down image.
  const Case cases[] = {
      {"empty file", {}, BmpStatus::TooShort},
      {"13 bytes", truncated(13), BmpStatus::TooShort},
      {"no BM signature",
       {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0},
       BmpStatus::NotBmp},
      {"file header only", truncated(14), BmpStatus::BadFormat},
      {"info header cut short", truncated(30), BmpStatus::BadFormat},
      {"pixel data cut short", truncated(good.size() - 5), BmpStatus::BadFormat},
      {"info header size 20", patched(14, 20), BmpStatus::BadFormat},
      {"info header size beyond the file", patched(14, 4000), BmpStatus::BadFormat},
      {"info header size 0xFFFFFFFF", patched(14, 0xFFFFFFFF), BmpStatus::BadFormat},
      {"two planes", with([](BmpFile& f) { f.planes = 2; }), BmpStatus::BadFormat},
      {"2 bits per pixel", with([](BmpFile& f) { f.bitCount = 2; }), BmpStatus::BadFormat},
      {"0 bits per pixel", with([](BmpFile& f) { f.bitCount = 0; }), BmpStatus::BadFormat},
      {"RLE8 compression", with([](BmpFile& f) { f.compression = 1; }), BmpStatus::BadFormat},
      {"JPEG inside", with([](BmpFile& f) { f.compression = 4; }), BmpStatus::BadFormat},
      {"bit fields on 24 bits", with([](BmpFile& f) { f.compression = 3; }), BmpStatus::BadFormat},
      {"width 0", with([](BmpFile& f) { f.width = 0; }), BmpStatus::BadFormat},
      {"negative width", with([](BmpFile& f) { f.width = -2; }), BmpStatus::BadFormat},
      {"height 0", with([](BmpFile& f) { f.height = 0; }), BmpStatus::BadFormat},
      {"height INT_MIN", patched(22, 0x80000000u), BmpStatus::TooBig},
      {"width 100000", patched(18, 100000), BmpStatus::TooBig},
      {"10000 x 10000",
       [&] {
         auto b = patched(18, 10000);
         put32(b, 22, 10000);
         return b;
       }(),
       BmpStatus::TooBig},
      {"huge width on a small file", patched(18, 16000), BmpStatus::BadFormat},
      {"pixel offset beyond the file", patched(10, 0x7FFFFFF0), BmpStatus::BadFormat},
      {"pixel offset inside the info header", patched(10, 20), BmpStatus::BadFormat},
      {"palette larger than the bit depth allows",
       [] {
         BmpFile f;
         f.width = 1;
         f.bitCount = 8;
         // 300 entries exceed the 256 that 8 bits can index.
         f.palette = std::vector<uint32_t>(300, 0);
         f.rows = {{0}};
         return buildBmp(f);
       }(),
       BmpStatus::BadFormat},
      {"palette running into the pixels",
       [] {
         BmpFile f;
         f.width = 1;
         f.bitCount = 8;
         f.palette = {0, 0};
         f.colorsUsed = 0;  // all 256 entries, but only two are in the file
         f.rows = {{0}};
         return buildBmp(f);
       }(),
       BmpStatus::BadFormat},
      {"bit fields with a gap in a mask", with([](BmpFile& f) {
         f.bitCount = 16;
         f.compression = 3;
         // The red mask 0xF00F has clear bits between its set ones.
         f.masks = {0xF00F, 0x07E0, 0x001F};
         f.rows = {{0, 0, 0, 0}, {0, 0, 0, 0}};
       }),
       BmpStatus::BadFormat},
      {"bit fields missing after the header", with([](BmpFile& f) {
         f.bitCount = 32;
         f.compression = 3;
         // Compression 3 with a 40-byte header and no masks, so only pixel data follows the
         // header.
         f.rows = {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};
       }),
       BmpStatus::BadFormat},
      {"core header with 32 bits", with([](BmpFile& f) {
         f.infoSize = 12;
         // A core header with 32 bits per pixel is refused.
         f.bitCount = 32;
       }),
       BmpStatus::BadFormat},
  };
  for (const auto& c : cases) {
    RgbImage image;
    // Presetting the outputs, a width of 5 and a 3 by 3 dot image, shows that a refused file
    // clears what the caller passed in rather than leaving it as it was.
    image.width = 5;
    EXPECT_EQ(DecodeBmp(c.bytes.data(), c.bytes.size(), image), c.status) << c.name;
    EXPECT_EQ(image.width, 0) << c.name;
    EXPECT_TRUE(image.rgb.empty()) << c.name;
    MonoImage dots(3, 3);
    EXPECT_EQ(DecodeBmpDots(c.bytes.data(), c.bytes.size(), dots), c.status) << c.name;
    EXPECT_EQ(dots.width, 0) << c.name;
    EXPECT_TRUE(dots.bits.empty()) << c.name;
  }
}

TEST(BmpDecoder, StatusesMapToResultCodes) {
  const struct {
    BmpStatus status;
    long result;
    long extended;
  } cases[] = {
      {BmpStatus::Ok, 0, 0},         {BmpStatus::TooShort, 106, 0},
      {BmpStatus::NotBmp, 106, 0},   {BmpStatus::BadFormat, 114, 207},
      {BmpStatus::TooBig, 114, 206},
  };
  for (const auto& c : cases) {
    const BmpResult r = BmpStatusResult(c.status);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.extended, c.extended);
  }
}
