/*
 * Checks the picture-printing path. PlanBmpPrint picks the printed size or refuses with 106, or
 * 114 with extended code 206. BuildBmpPrint, BuildDecodedPrint and BuildMemoryPrint turn an image
 * into a list of submissions, each flagged noOutputId or not: thermal printers get GS v 0 raster
 * commands or a downloaded GS * image printed by GS /, impact printers ESC * bands each followed
 * by ESC J. The helpers build BitmapPrinter values, render submissions as tagged hex lines and
 * reassemble raster rows so a split picture can be compared with the whole.
 */
#include <gtest/gtest.h>

#include "output/bitmap_print.h"
#include "output/bmp_decoder.h"
#include "tests/output-barcode/hex.h"
#include "tests/output-bitmap/bmp_builder.h"
#include "tests/output-bitmap/picture.h"

using namespace escpos;

namespace {

// letterQuality off and mapMode 1, dots as the size tests read it, unless a test asks otherwise.
BitmapPrinter printer(long lineWidth, bool thermal, bool letterQuality = false, long mapMode = 1) {
  BitmapPrinter p;
  p.lineWidthDots = lineWidth;
  p.thermal = thermal;
  p.letterQuality = letterQuality;
  p.mapMode = mapMode;
  return p;
}

// One line per submission, so a whole expected sequence, flags included, compares as one string.
std::string allHex(const ImageCommands& subs) {
  std::string s;
  for (const auto& sub : subs)
    s += (sub.noOutputId ? "[noid] " : "[id] ") + hexText(sub.bytes) + "\n";
  return s;
}

// Checks that every submission is one complete GS v 0 and returns the image rows they carry.
std::vector<uint8_t> rasterRows(const ImageCommands& subs, size_t first, int& bytesPerRow,
                                int& rows) {
  std::vector<uint8_t> data;
  rows = 0;
  for (size_t i = first; i < subs.size(); ++i) {
    const auto& b = subs[i].bytes;
    EXPECT_GE(b.size(), 8u);
    EXPECT_EQ(hexText({b.begin(), b.begin() + 4}), "1D 76 30 00");
    // Bytes 4-5 and 6-7 are xL xH (bytes per row) and yL yH (rows); the command must be exactly 8
    // + bytesPerRow * rows long.
    bytesPerRow = b[4] + 256 * b[5];
    const int y = b[6] + 256 * b[7];
    EXPECT_EQ(b.size(), 8u + size_t(bytesPerRow) * y) << "command " << i << " is not complete";
    rows += y;
    data.insert(data.end(), b.begin() + 8, b.end());
  }
  return data;
}

}  // namespace

// With Width -11, a thermal picture no wider than half the line is doubled (100 to 200 on 512) and
// one wider than the line is fitted (600 x 300 to 512 x 256). An explicit Width scales both sides.
// Impact printers halve the height, so explicit Width 301 gives 300 x 75 from 100 x 50.
TEST(BitmapPlan, BmpFileSizes) {
  struct Case {
    const char* name;
    int w, h;
    long width;
    BitmapPrinter printer;
    long result;
    int destW, destH;
  };
  // 1440 twips give 180 dots; 1 twip gives no dot and is refused.
  const Case cases[] = {
      {"small picture doubled", 100, 50, -11, printer(512, true), 0, 200, 100},
      {"letter quality keeps it", 100, 50, -11, printer(512, true, true), 0, 100, 50},
      {"wider than the line is fitted", 600, 300, -11, printer(512, true), 0, 512, 256},
      {"wider than half the line is kept", 300, 100, -11, printer(512, true), 0, 300, 100},
      {"Width equal to the picture", 200, 100, 200, printer(512, true), 0, 200, 100},
      {"explicit Width scales both ways", 100, 50, 300, printer(512, true), 0, 300, 150},
      {"Width above the line", 600, 300, 600, printer(512, true), 106, 0, 0},
      {"Width 0", 100, 50, 0, printer(512, true), 106, 0, 0},
      {"negative Width", 100, 50, -2, printer(512, true), 106, 0, 0},
      {"Width in twips", 100, 100, 1440, printer(512, true, false, 2), 0, 180, 180},
      {"Width in twips above the line", 100, 100, 5000, printer(512, true, false, 2), 106, 0, 0},
      {"too small in twips to make a dot", 100, 100, 1, printer(512, true, false, 2), 106, 0, 0},
      {"impact: half height", 396, 40, -11, printer(396, false), 0, 396, 20},
      {"impact: no doubling", 100, 50, -11, printer(396, false), 0, 100, 25},
      {"impact: explicit Width less one dot", 100, 50, 301, printer(396, false), 0, 300, 75},
      {"impact: fitted keeps the half height", 792, 100, -11, printer(396, false), 0, 396, 25},
      {"a flat picture keeps one row", 2000, 1, -11, printer(512, true), 0, 512, 1},
      {"a needle stretched past the row limit", 1, 16384, 512, printer(512, true), 114, 0, 0},
      {"columns past the 16-bit band count", 100, 1, 70000, printer(100000, true), 114, 0, 0},
      {"more dots than a picture may have", 1000, 1000, 8200, printer(8200, true), 114, 0, 0},
  };
  for (const auto& c : cases) {
    const PicturePlan plan = PlanBmpPrint(c.w, c.h, c.width, c.printer);
    EXPECT_EQ(plan.outcome.result, c.result) << c.name;
    if (c.result == 114) {
      EXPECT_EQ(plan.outcome.extended, 206) << c.name;
    }
    if (c.result != 0) continue;
    EXPECT_EQ(plan.destW, c.destW) << c.name;
    EXPECT_EQ(plan.destH, c.destH) << c.name;
  }
}

// Row one, 80 40, has black dots at columns 0 and 9. Doubled to 20 x 4 it needs three bytes per
// row: C0 00 30 sets columns 0-1 and 18-19. On the impact printer the height halves to one row, so
// ESC * carries ten columns with only the first and last set.
TEST(BitmapPrint, BmpFileEndToEnd) {
  // A 1-bit BMP file, 10 x 2, through the reader and the thermal and impact paths.
  BmpFile f;
  f.width = 10;
  f.height = 2;
  f.bitCount = 1;
  f.palette = {0xFFFFFF, 0x000000};  // index 1 is black
  f.rows = {{0x80, 0x40}, {0x40, 0x00}};
  const auto file = buildBmp(f);
  RgbImage image;
  ASSERT_EQ(DecodeBmp(file.data(), file.size(), image), BmpStatus::Ok);
  // PrintBitmap reads the file straight to dots; the colour picture must give the same.
  MonoImage dots;
  ASSERT_EQ(DecodeBmpDots(file.data(), file.size(), dots), BmpStatus::Ok);

  const struct {
    const char* name;
    long alignment;
    BitmapPrinter printer;
    const char* commands;
  } cases[] = {
      {"thermal", -2, printer(512, true, true),
       "[noid] 1B 61 31 1B 33 10\n"
       "[id] 1D 76 30 00 02 00 02 00 80 40 40 00\n"},
      {"doubled", -1, printer(512, true),
       "[noid] 1B 61 30 1B 33 10\n"
       "[id] 1D 76 30 00 03 00 04 00 C0 00 30 C0 00 30 30 00 00 30 00 00\n"},
      {"impact", -3, printer(396, false),
       "[noid] 1B 61 32 1B 33 10\n"
       "[noid] 1B 2A 01 0A 00 80 00 00 00 00 00 00 00 00 80\n"
       "[id] 1B 4A 08\n"},
  };
  // Each case runs once from the colour picture and once from the dots read straight from the
  // file; both must produce the same commands.
  for (const auto& c : cases) {
    ImageCommands fromColour, fromDots;
    EXPECT_EQ(BuildBmpPrint(image, -11, c.alignment, c.printer, fromColour).result, 0) << c.name;
    EXPECT_EQ(BuildBmpPrint(dots, -11, c.alignment, c.printer, fromDots).result, 0) << c.name;
    EXPECT_EQ(allHex(fromColour), c.commands) << c.name;
    EXPECT_EQ(allHex(fromDots), c.commands) << c.name;
  }
}

// Eight pixels give one raster byte. F8 prints the first five and E0 only the first three, so the
// memory path leaves two more of them white.
TEST(BitmapPrint, WhichPixelsPrint) {
  const RgbImage image = picture({"#rbyo..."});
  ImageCommands bmp, decoded;
  ASSERT_EQ(BuildBmpPrint(image, -11, -1, printer(512, true, true), bmp).result, 0);
  ASSERT_EQ(BuildMemoryPrint(image, -11, -1, printer(512, true), decoded).result, 0);
  // Only pure white stays white in a BMP file; by brightness, yellow and off-white do too.
  EXPECT_EQ(hexText(bmp.back().bytes), "1D 76 30 00 01 00 01 00 F8");
  EXPECT_EQ(hexText(decoded.back().bytes), "1D 76 30 00 01 00 01 00 E0");
}

// Each band carries at most 4096 bytes including the 8-byte header: 576 dots are 72 bytes per row,
// 56 rows per band, and 500 rows need 9 bands; 8 dots are one byte per row, 4088 rows per band,
// and 40000 rows need 10.
TEST(BitmapPrint, TallRasterImagesAreCompleteCommands) {
  struct Case {
    int w, h;
    size_t commands;
  };
  // 576 x 400 is 28808 bytes: one command. 576 x 500 is 36008: complete bands of 4096 at most.
  for (const Case c : {Case{576, 400, 1}, Case{576, 500, 9}, Case{8, 40000, 10}}) {
    const RgbImage image = pattern(c.w, c.h);
    ImageCommands subs;
    ASSERT_EQ(BuildBmpPrint(image, -11, -2, printer(576, true, true), subs).result, 0);
    // The extra submission is the leading alignment command, which is why rasterRows starts at
    // index 1.
    ASSERT_EQ(subs.size(), 1 + c.commands) << c.w << "x" << c.h;
    int bytesPerRow = 0, rows = 0;
    const auto data = rasterRows(subs, 1, bytesPerRow, rows);
    EXPECT_EQ(rows, c.h);
    EXPECT_EQ(bytesPerRow, (c.w + 7) / 8);
    for (size_t i = 2; i < subs.size(); ++i) EXPECT_LE(subs[i].bytes.size(), 4096u);
    // Comparing with ScaleToMono's bits catches rows dropped or repeated at band edges.
    const MonoImage mono = ScaleToMono(image, c.w, c.h, DotRule::NotWhite);
    EXPECT_TRUE(data == mono.bits) << "rows lost or reordered across commands";
  }
}

TEST(BitmapPrint, WideImagesKeepTheirHighBytes) {
  // 2048 dots across: 256 bytes per row, xL 00 xH 01.
  ImageCommands raster;
  ASSERT_EQ(BuildBmpPrint(pattern(2048, 2), -11, -1, printer(4096, true, true), raster).result, 0);
  EXPECT_EQ(hexText({raster[1].bytes.begin(), raster[1].bytes.begin() + 8}),
            "1D 76 30 00 00 01 02 00");
  // 512 columns of ESC *: nL 00 nH 02, never 256.
  ImageCommands bands;
  ASSERT_EQ(BuildBmpPrint(pattern(512, 16), -11, -1, printer(512, false), bands).result, 0);
  EXPECT_EQ(hexText({bands[1].bytes.begin(), bands[1].bytes.begin() + 5}), "1B 2A 01 00 02");
  EXPECT_EQ(bands[1].bytes.size(), 5u + 512);
}

// The 40-row picture halves to 20 rows, three 8-row bands (0-7, 8-15, 16-19), each of 396 columns
// (01 8C) followed by ESC J 08.
TEST(BitmapPrint, ImpactBandsOf396Columns) {
  ImageCommands subs;
  ASSERT_EQ(BuildBmpPrint(pattern(396, 40), -11, -2, printer(396, false), subs).result, 0);
  ASSERT_EQ(subs.size(), 1u + 3 * 2);
  for (int band = 0; band < 3; ++band) {
    const auto& b = subs[1 + 2 * band].bytes;
    EXPECT_EQ(hexText({b.begin(), b.begin() + 5}), "1B 2A 01 8C 01");
    EXPECT_EQ(b.size(), 5u + 396);
    EXPECT_EQ(hexText(subs[2 + 2 * band].bytes), "1B 4A 08");
  }
  // The third band holds rows 16..19 only: its low four bits are blank.
  for (size_t i = 5; i < subs[5].bytes.size(); ++i) EXPECT_EQ(subs[5].bytes[i] & 0x0F, 0);
}

// GS * x y counts in groups of 8 dots: 200 x 64 gives x = 19 hex (25), y = 08 and 25 * 8 * 8 =
// 1600 data bytes. GS / 33 prints quadruple, 30 normal. A 576 x 200 picture needs 72 * 25 = 1800
// groups, above 1536, so it is sent as raster; 8 x 400 would need y = 50.
TEST(BitmapPrint, DecodedPictures) {
  struct Case {
    const char* name;
    int w, h;
    long width;
    BitmapPrinter printer;
    std::string firstBytes;  // start of the first submission
    size_t firstSize;
    std::string second;  // whole second submission
  };
  const Case cases[] = {
      {"downloaded image at quadruple size", 200, 64, -11, printer(512, true), "1D 2A 19 08",
       4 + 1600, "1B 61 31 1D 2F 33 1B 61 30"},
      {"letter quality prints it at normal size", 200, 64, -11, printer(512, true, true),
       "1D 2A 19 08", 4 + 1600, "1B 61 31 1D 2F 30 1B 61 30"},
      {"quadruple only when twice the width fits the line", 300, 40, -11, printer(512, true),
       "1D 2A 26 05", 4 + 8 * 38 * 5, "1B 61 31 1D 2F 30 1B 61 30"},
      {"an explicit Width is not doubled", 50, 50, 100, printer(512, true), "1D 2A 0D 0D",
       4 + 8 * 13 * 13, "1B 61 31 1D 2F 30 1B 61 30"},
      {"above 1536 groups: raster", 576, 200, -11, printer(576, true), "1B 61 31", 3,
       "1D 76 30 00 48 00 C8 00"},
      {"narrow and tall: GS * would take y above 48", 8, 400, -11, printer(576, true), "1B 61 31",
       3, "1D 76 30 00 01 00 90 01"},
      {"impact bands of 8 x 13 columns", 100, 32, -11, printer(396, false), "1B 61 31 1B 33 10", 6,
       "1B 2A 01 68 00"},
  };
  for (const auto& c : cases) {
    ImageCommands subs;
    ASSERT_EQ(BuildDecodedPrint(pattern(c.w, c.h), c.width, -2, c.printer, subs).result, 0)
        << c.name;
    ASSERT_GE(subs.size(), 2u) << c.name;
    const auto first = hexBytes(c.firstBytes);
    EXPECT_EQ(hexText({subs[0].bytes.begin(), subs[0].bytes.begin() + first.size()}), c.firstBytes)
        << c.name;
    EXPECT_EQ(subs[0].bytes.size(), c.firstSize) << c.name;
    const auto second = hexBytes(c.second);
    ASSERT_GE(subs[1].bytes.size(), second.size()) << c.name;
    EXPECT_EQ(hexText({subs[1].bytes.begin(), subs[1].bytes.begin() + second.size()}), c.second)
        << c.name;
  }
}

// Each column takes y bytes, top row in the high bit: column 0 has rows 0 and 9 set (80 40),
// column 7 only row 7 (01 00).
TEST(BitmapPrint, DownloadedImageColumnLayout) {
  // A diagonal over 8 x 10: x = 1, y = 2; column c has its dot c rows down.
  std::vector<std::string> rows(10, std::string(8, '.'));
  for (int i = 0; i < 8; ++i) rows[i][i] = '#';
  rows[9][0] = '#';
  ImageCommands subs;
  ASSERT_EQ(BuildDecodedPrint(picture(rows), -11, -1, printer(512, true, true), subs).result, 0);
  EXPECT_EQ(hexText(subs[0].bytes), "1D 2A 01 02 80 40 40 00 20 00 10 00 08 00 04 00 02 00 01 00");
}

TEST(BitmapPrint, MemoryPictures) {
  struct Case {
    const char* name;
    int w, h;
    long width;
    long lineWidth;
    std::string header;
    size_t size;
  };
  // Width 100 is rounded up to 104 dots (13 bytes) and the height follows to 104 rows; 1000 x 500
  // on a 576-dot line becomes 576 x 288.
  const Case cases[] = {
      {"own size", 64, 32, -11, 512, "1D 76 30 00 08 00 20 00", 264},
      {"wider than the line", 1000, 500, -11, 576, "1D 76 30 00 48 00 20 01", 8 + 72 * 288},
      {"explicit Width in groups of 8", 50, 50, 100, 512, "1D 76 30 00 0D 00 68 00", 8 + 13 * 104},
  };
  for (const auto& c : cases) {
    ImageCommands subs;
    ASSERT_EQ(
        BuildMemoryPrint(pattern(c.w, c.h), c.width, -2, printer(c.lineWidth, true), subs).result,
        0);
    ASSERT_EQ(subs.size(), 2u) << c.name;
    EXPECT_EQ(hexText(subs[0].bytes), "1B 61 31") << c.name << ": no ESC @ in front";
    EXPECT_EQ(hexText({subs[1].bytes.begin(), subs[1].bytes.begin() + 8}), c.header) << c.name;
    EXPECT_EQ(subs[1].bytes.size(), c.size) << c.name;
  }
  ImageCommands impact;
  ASSERT_EQ(BuildMemoryPrint(pattern(64, 32), -11, -1, printer(396, false), impact).result, 0);
  EXPECT_EQ(hexText({impact[1].bytes.begin(), impact[1].bytes.begin() + 5}), "1B 2A 01 40 00")
      << "impact printers get bands, not a raster command they cannot print";
  ImageCommands refused;
  // A Width of 0 is refused with 106 and leaves no submission at all.
  EXPECT_EQ(BuildMemoryPrint(pattern(64, 32), 0, -1, printer(512, true), refused).result, 106);
  EXPECT_TRUE(refused.empty());
}

TEST(BitmapPrint, LineWidthInDots) {
  const struct {
    long recLineWidth, mapMode, printerDots, expected;
  } cases[] = {
      {512, 1, 576, 512},
      {7224, 2, 576, 576},  // twips: 7224 is 904 dots, held to the printer's line
      {7000, 4, 576, 496},  // hundredths of a millimetre: 70 mm
      {512, 1, 396, 396},   // impact printers have 396 dots whatever was written
      {-5, 1, 576, 0},
  };
  // Every row matches the converted width held to the printer's dots, with a negative width giving
  // 0.
  for (const auto& c : cases)
    EXPECT_EQ(PictureLineWidthDots(c.recLineWidth, c.mapMode, c.printerDots), c.expected)
        << c.recLineWidth << " in mode " << c.mapMode;
}

// The colour is blended toward white by the alpha: black at alpha 128 gives 255 * (255 - 128) /
// 255 = 127, alpha 0 gives white and 255 keeps the colour.
TEST(BitmapPrint, TransparentPixelsLieOnWhitePaper) {
  const struct {
    uint8_t rgb[3];
    uint8_t alpha;
    uint8_t expected[3];
  } cases[] = {
      {{0, 0, 0}, 0, {255, 255, 255}},
      {{0, 0, 0}, 255, {0, 0, 0}},
      {{0, 0, 0}, 128, {127, 127, 127}},
      {{200, 100, 0}, 255, {200, 100, 0}},
  };
  for (const auto& c : cases) {
    uint8_t px[3] = {c.rgb[0], c.rgb[1], c.rgb[2]};
    CompositeOverWhite(px, c.alpha);
    EXPECT_EQ(px[0], c.expected[0]);
    EXPECT_EQ(px[1], c.expected[1]);
    EXPECT_EQ(px[2], c.expected[2]);
  }
}
