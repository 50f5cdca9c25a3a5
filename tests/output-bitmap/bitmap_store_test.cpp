/*
 * Checks how pictures are turned into printer commands for storing and printing them. Each case
 * builds a picture with pattern or picture and runs it through BuildBmpStore or BuildDecodedStore
 * with a picture number, a width, a printer description and a logo kind. It then compares the
 * result codes, the leading command bytes, the command length and the bitmap mode with worked
 * values. BmpPictures also reduces the same picture to dots with ScaleToMono first and requires
 * both paths to agree. StoredPicturePrintCommand is checked on its own for the bytes that print a
 * picture already stored.
 */
#include <gtest/gtest.h>

#include "output/bitmap_store.h"
#include "tests/output-barcode/hex.h"
#include "tests/output-bitmap/picture.h"

using namespace escpos;

namespace {

// Sets only the line width in dots, the thermal flag and the letter-quality flag; every other
// field keeps BitmapPrinter's default. The cases use 512 for a thermal line, and 396 with thermal
// off for the impact case.
BitmapPrinter printer(long lineWidth, bool thermal = true, bool letterQuality = false) {
  BitmapPrinter p;
  p.lineWidthDots = lineWidth;
  p.thermal = thermal;
  p.letterQuality = letterQuality;
  return p;
}

// Hex text of at most the first n bytes. The min keeps the end iterator inside the vector, so a
// command shorter than the expected header fails the comparison instead of reading past its end.
std::string head(const std::vector<uint8_t>& bytes, size_t n) {
  return hexText({bytes.begin(), bytes.begin() + std::min(n, bytes.size())});
}

}  // namespace

TEST(BitmapStore, BmpPictures) {
  struct Case {
    const char* name;
    int w, h;
    long number;
    long width;
    BitmapPrinter printer;
    long logo;
    long result, extended;
    std::string header;
    size_t size;
    long mode;
  };
  // Expected sizes are a header plus 8 bytes per group of dots. The small picture gives 12 + 8 *
  // 13 * 7 because 100 and 50 dots round up to 13 and 7 groups of 8. With Width 300 on the 512-dot
  // line, at least 256, the 19 by 5 groups match 150 by 37.5 dots, half of 300 by 75. Width 200
  // gives 25 by 7 groups, which is 200 by 50 dots at full size. The last case is 512 by 400 dots,
  // and 64 * 50 = 3200 groups is above 3072.
  const Case cases[] = {
      {"small picture stored for quadruple printing", 100, 50, 1, -11, printer(512), kLogoStored, 0,
       0, "1B 23 4C 4F 47 4F 57 01 0D 00 07 00", 12 + 8 * 13 * 7, 0},
      {"letter quality prints it at normal size", 100, 50, 1, -11, printer(512, true, true),
       kLogoStored, 0, 0, "1B 23 4C 4F 47 4F 57 01 0D 00 07 00", 12 + 8 * 13 * 7, 1},
      {"Width at least half the line: stored at half size", 400, 100, 2, 300, printer(512),
       kLogoDownloadedImage, 0, 0, "1D 2A 13 05", 4 + 8 * 19 * 5, 0},
      {"Width under half the line: stored at full size", 400, 100, 2, 200, printer(512),
       kLogoDownloadedImage, 0, 0, "1D 2A 19 07", 4 + 8 * 25 * 7, 1},
      {"logo 20", 16, 16, 20, -11, printer(512), kLogoStored, 0, 0,
       "1B 23 4C 4F 47 4F 57 14 02 00 02 00", 12 + 8 * 2 * 2, 0},
      {"logo 21", 16, 16, 21, -11, printer(512), kLogoStored, 106, 0, "", 0, 1},
      {"downloaded image slot 3", 16, 16, 3, -11, printer(512), kLogoDownloadedImage, 106, 0, "", 0,
       1},
      {"slot 0", 16, 16, 0, -11, printer(512), kLogoDownloadedImage, 106, 0, "", 0, 1},
      {"impact printer", 16, 16, 1, -11, printer(396, false), kLogoStored, 106, 0, "", 0, 1},
      {"Width 2 leaves nothing", 16, 16, 1, 2, printer(512), kLogoStored, 106, 0, "", 0, 1},
      {"negative Width", 16, 16, 1, -5, printer(512), kLogoStored, 106, 0, "", 0, 1},
      {"Width above the line", 16, 16, 1, 600, printer(512), kLogoStored, 106, 0, "", 0, 1},
      {"narrow and tall for GS *: y would pass 48", 8, 400, 1, -11, printer(512, true, true),
       kLogoDownloadedImage, 114, 206, "", 0, 1},
      {"the same picture as a stored logo", 8, 400, 1, -11, printer(512, true, true), kLogoStored,
       0, 0, "1B 23 4C 4F 47 4F 57 01 01 00 32 00", 12 + 8 * 50, 1},
      {"logo above 3072 groups", 512, 400, 1, -11, printer(512), kLogoStored, 114, 206, "", 0, 1},
  };
  for (const auto& c : cases) {
    const RgbImage image = pattern(c.w, c.h);
    const StoredPicture stored = BuildBmpStore(image, c.number, c.width, c.printer, c.logo);
    // SetBitmap's path: the file's dots at their own size, scaled as dots.
    const StoredPicture fromDots = BuildBmpStore(ScaleToMono(image, c.w, c.h, DotRule::NotWhite),
                                                 c.number, c.width, c.printer, c.logo);
    // The dot path must refuse or accept exactly as the colour path does and, when it accepts,
    // yield identical bytes and mode.
    EXPECT_EQ(fromDots.outcome.result, c.result) << c.name;
    EXPECT_EQ(fromDots.command, stored.command) << c.name;
    EXPECT_EQ(fromDots.bitmapMode, stored.bitmapMode) << c.name;
    EXPECT_EQ(stored.outcome.result, c.result) << c.name;
    EXPECT_EQ(stored.outcome.extended, c.extended) << c.name;
    EXPECT_TRUE(stored.notice.empty()) << c.name;
    // A refused picture must leave an empty command, so the header, size and mode checks apply
    // only to accepted cases.
    if (c.result != 0) {
      EXPECT_TRUE(stored.command.empty()) << c.name;
      continue;
    }
    // hexBytes turns the expected header back into bytes only to count how many leading command
    // bytes to compare.
    EXPECT_EQ(head(stored.command, hexBytes(c.header).size()), c.header) << c.name;
    EXPECT_EQ(stored.command.size(), c.size) << c.name;
    EXPECT_EQ(stored.bitmapMode, c.mode) << c.name;
  }
}

TEST(BitmapStore, ImageBytesInColumns) {
  std::vector<std::string> rows(8, std::string(8, '.'));
  // An 8 by 8 diagonal sets exactly one dot in each row and each column. So each of the eight
  // bytes after the 12-byte header has a single bit set, and the run 80 down to 01 shows the bit
  // order inside a byte.
  for (int i = 0; i < 8; ++i) rows[i][i] = '#';
  const StoredPicture logo =
      BuildBmpStore(picture(rows), 2, -11, printer(512, true, true), kLogoStored);
  EXPECT_EQ(hexText(logo.command), "1B 23 4C 4F 47 4F 57 02 01 00 01 00 80 40 20 10 08 04 02 01");
}

TEST(BitmapStore, DecodedPictures) {
  // 512 by 200 dots on the 512-dot line is refused with 114 and 206. Unlike the BMP path, this
  // refusal also carries a text notice.
  const StoredPicture tooBig =
      BuildDecodedStore(pattern(512, 200), 1, -11, printer(512), kLogoDownloadedImage);
  EXPECT_EQ(tooBig.outcome.result, 114);
  EXPECT_EQ(tooBig.outcome.extended, 206);
  EXPECT_EQ(hexText(tooBig.notice), hexText(textBytes("Image size is too large\n")));
  EXPECT_TRUE(tooBig.command.empty());

  const StoredPicture small =
      BuildDecodedStore(pattern(200, 64), 1, -11, printer(512), kLogoDownloadedImage);
  // 200 by 64 fits as 25 groups wide by 8 tall, with mode 0 since no width was given.
  EXPECT_EQ(small.outcome.result, 0);
  EXPECT_EQ(head(small.command, 4), "1D 2A 19 08");
  EXPECT_EQ(small.bitmapMode, 0);

  const StoredPicture explicitWidth =
      BuildDecodedStore(pattern(50, 50), 1, 100, printer(512), kLogoStored);
  // Width 100 on a 50 by 50 picture gives 13 by 13 groups, 100 dots rounded up to whole groups of
  // 8.
  EXPECT_EQ(head(explicitWidth.command, 12), "1B 23 4C 4F 47 4F 57 01 0D 00 0D 00");
  EXPECT_EQ(explicitWidth.bitmapMode, 1) << "an explicit Width is printed as asked, not doubled";

  // Picture number 3 is refused for downloaded images, as slot 3 is in BmpPictures.
  EXPECT_EQ(
      BuildDecodedStore(pattern(50, 50), 3, -11, printer(512), kLogoDownloadedImage).outcome.result,
      106);
}

TEST(BitmapStore, PrintCommands) {
  const struct {
    long logo, number, alignment, mode;
    const char* expected;
  } cases[] = {
      {kLogoStored, 1, -2, 0, "1B 61 31 1B 23 4C 4F 47 4F 50 01 33"},
      {kLogoStored, 20, -3, 1, "1B 61 32 1B 23 4C 4F 47 4F 50 14 30"},
      {kLogoDownloadedImage, 1, -1, 1, "1B 61 30 1D 2F 30 1B 61 30"},
      {kLogoDownloadedImage, 2, 7, 0, "1B 61 31 1D 2F 33 1B 61 30"},
  };
  // Alignment 7 gives the same leading bytes as -2, and both downloaded-image cases end with the
  // same three bytes whatever their alignment. The mode changes the last byte of each stored-logo
  // command and the byte after 1D 2F in each downloaded-image command.
  for (const auto& c : cases)
    EXPECT_EQ(hexText(StoredPicturePrintCommand(c.logo, c.number, c.alignment, c.mode)),
              c.expected);
}
