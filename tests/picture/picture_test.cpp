// Pictures through GDI+: known pixels encoded by GDI+'s own encoders come back exactly (or
// near, for JPEG) from files and from memory; damaged, missing and oversized pictures give their
// status without a crash; a decoded picture reaches the printer as raster data.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "output/bitmap_print.h"
#include "platform/picture.h"
#include "tests/picture/picture_fixtures.h"

using platform::CPicture;
using platform::PictureStatus;

namespace {

// Opaque colours as 0xAARRGGBB; Rgb(uint32_t) drops the alpha byte so they compare with decoded
// pixels as text.
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00,
                   kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00, kSlate = 0xFF336699,
                   kPeach = 0xFFFFCC99;

// 5 x 3, colours every 8-bit palette keeps (GIF), no two neighbours alike.
Pixels SmallColours() {
  // Row by row, so (1, 2) is kRed, (3, 1) is kBlack and (4, 2) is kYellow, the pixels the
  // threading test checks.
  return {5,
          3,
          {kBlack, kWhite, kRed, kGreen, kBlue, kYellow, kSlate, kPeach, kBlack, kWhite, kBlue,
           kRed, kWhite, kSlate, kYellow}};
}

// Solid 16 x 16 blocks, so that JPEG's block coding keeps each block's middle near its colour.
Pixels ColourBlocks() {
  // blocks[y / 16][x / 16] on a 48 x 32 picture gives three blocks across and two down, so (24, 8)
  // lies in the white block.
  const uint32_t blocks[2][3] = {{kBlack, kWhite, kRed}, {kBlue, kYellow, kSlate}};
  Pixels p{48, 32, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.argb.push_back(blocks[y / 16][x / 16]);
  return p;
}

// Six hex digits in R, G, B order, so a failed comparison prints both colours readably.
std::string Rgb(const escpos::RgbImage& image, int x, int y) {
  const uint8_t* p = image.pixel(x, y);
  char text[16];
  snprintf(text, sizeof text, "%02X%02X%02X", p[0], p[1], p[2]);
  return text;
}

// 0xFF336699 gives "336699", the same text the image overload gives for a matching decoded pixel.
std::string Rgb(uint32_t argb) {
  char text[16];
  snprintf(text, sizeof text, "%06X", static_cast<unsigned>(argb & 0xFFFFFF));
  return text;
}

enum class Source { File, Memory };

// Memory reads go straight to ReadPictureMemory; file reads write the bytes to a TempFile that is
// deleted when this function returns, after the read.
PictureStatus Read(Source source, const std::vector<uint8_t>& bytes, escpos::RgbImage& out) {
  if (source == Source::Memory) return platform::ReadPictureMemory(bytes.data(), bytes.size(), out);
  TempFile file("read.pic", bytes);
  return platform::ReadPictureFile(file.path(), out);
}

const char* Name(Source source) { return source == Source::File ? "file" : "memory"; }

// A picture the failing calls must leave alone.
escpos::RgbImage Sentinel() {
  // Its bytes 1, 2, 3 are compared after each failing call to show that the call did not write to
  // its output.
  escpos::RgbImage image;
  image.width = 1;
  image.height = 1;
  image.rgb = {1, 2, 3};
  return image;
}

}  // namespace

TEST(PictureDecoding, LosslessFormatsGiveExactPixels) {
  const Pixels pixels = SmallColours();
  // GIF can match exactly here only because SmallColours has few enough colours for the fixture's
  // palette.
  for (const wchar_t* mime : {L"image/png", L"image/gif", L"image/tiff"}) {
    const std::vector<uint8_t> bytes = EncodePicture(pixels, mime);
    ASSERT_FALSE(bytes.empty()) << "no encoder for " << mime;
    for (Source source : {Source::File, Source::Memory}) {
      // mime + 6 skips "image/", so the trace reads "png", "gif" or "tiff".
      SCOPED_TRACE(testing::Message() << "format " << (mime + 6) << " from " << Name(source));
      escpos::RgbImage image;
      ASSERT_EQ(Read(source, bytes, image), PictureStatus::Ok);
      ASSERT_EQ(image.width, pixels.width);
      ASSERT_EQ(image.height, pixels.height);
      ASSERT_EQ(image.rgb.size(), size_t(5 * 3 * 3));
      for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
          EXPECT_EQ(Rgb(image, x, y), Rgb(pixels.argb[y * pixels.width + x]))
              << "at " << x << "," << y;
    }
  }
}

// JPEG is lossy, so only each block's centre pixel is checked, within 24 per channel.
TEST(PictureDecoding, JpegPixelsNearTheirColours) {
  const Pixels pixels = ColourBlocks();
  const std::vector<uint8_t> bytes = EncodePicture(pixels, L"image/jpeg");
  ASSERT_FALSE(bytes.empty());
  for (Source source : {Source::File, Source::Memory}) {
    SCOPED_TRACE(Name(source));
    escpos::RgbImage image;
    ASSERT_EQ(Read(source, bytes, image), PictureStatus::Ok);
    ASSERT_EQ(image.width, 48);
    ASSERT_EQ(image.height, 32);
    for (int by = 0; by < 2; ++by)
      for (int bx = 0; bx < 3; ++bx) {
        // The centre of block (bx, by): for bx 2, by 1 it is (40, 24), inside the kSlate block.
        const int x = bx * 16 + 8, y = by * 16 + 8;
        const uint32_t want = pixels.argb[y * 48 + x];
        const uint8_t* got = image.pixel(x, y);
        for (int c = 0; c < 3; ++c) {
          // Channel c takes bits 16, 8 and 0 of the ARGB value for red, green and blue; for kSlate
          // and c = 1 this is 0x66.
          const int wanted = (want >> (16 - 8 * c)) & 0xFF;
          EXPECT_LE(std::abs(got[c] - wanted), 24)
              << "block " << bx << "," << by << " channel " << c << ": " << Rgb(image, x, y);
        }
      }
  }
}

TEST(PictureDecoding, TransparencyLaidOverWhite) {
  // Transparent black must not print black; half-covered red is red over white paper.
  const Pixels pixels{4, 1, {0x00000000, 0x80FF0000, 0xFF000000, 0x000000FF}};
  const std::vector<uint8_t> bytes = EncodePicture(pixels, L"image/png");
  ASSERT_FALSE(bytes.empty());
  escpos::RgbImage image;
  ASSERT_EQ(Read(Source::Memory, bytes, image), PictureStatus::Ok);
  ASSERT_EQ(image.width, 4);
  EXPECT_EQ(Rgb(image, 0, 0), "FFFFFF");
  EXPECT_EQ(Rgb(image, 1, 0), "FF7F7F");
  EXPECT_EQ(Rgb(image, 2, 0), "000000");
  EXPECT_EQ(Rgb(image, 3, 0), "FFFFFF");
}

// Each damaged input must give BadFormat from both the file and the memory path and leave the
// sentinel's bytes as they were.
TEST(PictureDecoding, DamagedPicturesAreBadFormat) {
  const std::vector<uint8_t> png = EncodePicture(SmallColours(), L"image/png");
  const std::vector<uint8_t> gif = EncodePicture(SmallColours(), L"image/gif");
  ASSERT_GT(png.size(), 40u);
  ASSERT_GT(gif.size(), 20u);
  std::vector<uint8_t> garbage(300);
  // A fixed pattern, i × 37 + 11 wrapped to 8 bits, keeps the garbage case the same on every run.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
  // Keeps only the first eight bytes of the encoded PNG, then pads with zeros to 200 bytes.
  std::vector<uint8_t> pngNoData(png.begin(), png.begin() + 8);
  pngNoData.resize(200, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"garbage", garbage},
      {"one byte", {0x89}},
      {"PNG cut inside its header", {png.begin(), png.begin() + 20}},
      {"PNG cut in half", {png.begin(), png.begin() + png.size() / 2}},
      {"PNG signature then zeros", pngNoData},
      {"GIF cut after its header", {gif.begin(), gif.begin() + 13}},
      {"JPEG start marker only", {0xFF, 0xD8, 0xFF}},
  };
  for (const Case& c : cases)
    for (Source source : {Source::File, Source::Memory}) {
      escpos::RgbImage image = Sentinel();
      EXPECT_EQ(Read(source, c.bytes, image), PictureStatus::BadFormat)
          << c.name << " from " << Name(source);
      EXPECT_EQ(image.rgb, Sentinel().rgb) << c.name << ": the caller's picture is untouched";
    }

  // Nothing at all is no picture either.
  escpos::RgbImage image;
  EXPECT_EQ(platform::ReadPictureMemory(nullptr, 0, image), PictureStatus::BadFormat);
  // An empty vector through the file path writes an empty file, which must be BadFormat, not
  // CannotOpen.
  EXPECT_EQ(Read(Source::File, {}, image), PictureStatus::BadFormat);

  // A failed load drops the picture loaded before, so it can never be printed by mistake.
  CPicture picture;
  ASSERT_EQ(picture.LoadMemory(png.data(), png.size()), PictureStatus::Ok);
  EXPECT_EQ(picture.LoadMemory(garbage.data(), garbage.size()), PictureStatus::BadFormat);
  EXPECT_FALSE(picture.IsLoaded());
  escpos::RgbImage stale = Sentinel();
  EXPECT_NE(picture.ToRgbImage(stale), PictureStatus::Ok);
  EXPECT_EQ(stale.rgb, Sentinel().rgb);
}

// A missing file, the temporary folder itself and the empty path must all give CannotOpen and
// leave the output untouched.
TEST(PictureDecoding, FileThatCannotBeOpened) {
  char folder[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
  for (const std::string& path : {MissingPath(), std::string(folder), std::string()}) {
    escpos::RgbImage image = Sentinel();
    EXPECT_EQ(platform::ReadPictureFile(path, image), PictureStatus::CannotOpen)
        << "'" << path << "'";
    EXPECT_EQ(image.rgb, Sentinel().rgb);
  }
}

// A device or a pipe never ends as a file does: the reader refuses it instead of waiting on it
// (a hang here is stopped by the test's timeout).
TEST(PictureDecoding, DevicesAndPipesAreNotFiles) {
  SilentPipe pipe;
  ASSERT_TRUE(pipe.ok());
  std::vector<std::string> paths = DeviceNames();
  // The pipe's server end is open, so it is tried alongside the device names.
  paths.push_back(pipe.path());
  for (const std::string& path : paths) {
    escpos::RgbImage image = Sentinel();
    EXPECT_EQ(platform::ReadPictureFile(path, image), PictureStatus::CannotOpen)
        << "'" << path << "'";
    EXPECT_EQ(image.rgb, Sentinel().rgb);
  }
}

// Each picture holds only 200000 pixels but has one side of 20000, past the 16384 side limit seen
// in SizeCapsAtTheirEdges; TooBig must come with nothing loaded and Width() 0.
TEST(PictureDecoding, OversizedPictureRefusedBeforeItsPixels) {
  for (const Pixels& big : {Pixels{20000, 10, std::vector<uint32_t>(200000, kWhite)},
                            Pixels{10, 20000, std::vector<uint32_t>(200000, kWhite)}}) {
    const std::vector<uint8_t> bytes = EncodePicture(big, L"image/png");
    ASSERT_FALSE(bytes.empty());
    for (Source source : {Source::File, Source::Memory}) {
      SCOPED_TRACE(testing::Message()
                   << big.width << " x " << big.height << " from " << Name(source));
      CPicture picture;
      // The file is written for both sources; only the file case reads it.
      TempFile file("big.png", bytes);
      const PictureStatus status = source == Source::File
                                       ? picture.LoadFile(file.path())
                                       : picture.LoadMemory(bytes.data(), bytes.size());
      EXPECT_EQ(status, PictureStatus::TooBig);
      EXPECT_FALSE(picture.IsLoaded());
      EXPECT_EQ(picture.Width(), 0);
      escpos::RgbImage image = Sentinel();
      EXPECT_NE(picture.ToRgbImage(image), PictureStatus::Ok);
      EXPECT_EQ(image.rgb, Sentinel().rgb);
    }
  }
}

TEST(PictureDecoding, SizeCapsAtTheirEdges) {
  struct Case {
    int64_t w, h;
    bool allowed;
  };
  // The cases bracket two limits: each side at most 16384, and width × height at most 16384 × 1024
  // = 16777216; zero and negative sides are refused as well.
  const Case cases[] = {
      {1, 1, true},
      {16384, 1024, true},  // exactly the pixel cap
      {16384, 1025, false},
      {1024, 16385, false},
      {16385, 1, false},
      {0, 10, false},
      {10, 0, false},
      {-1, -1, false},
      {int64_t(1) << 32, 1, false},  // would wrap a 32-bit product or cast
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::PictureSizeAllowed(c.w, c.h), c.allowed) << c.w << " x " << c.h;
}

TEST(PictureDecoding, StatusesGiveTheirResultCodes) {
  struct Case {
    PictureStatus status;
    long result, extended;
  };
  // Several statuses share result 111, and only TooBig has a nonzero extended code.
  const Case cases[] = {
      {PictureStatus::Ok, 0, 0},          {PictureStatus::CannotOpen, 106, 0},
      {PictureStatus::BadFormat, 111, 0}, {PictureStatus::NoMemory, 111, 0},
      {PictureStatus::NoDecoder, 111, 0}, {PictureStatus::TooBig, 114, 206},
  };
  for (const Case& c : cases) {
    const platform::PictureResult r = platform::PictureStatusResult(c.status);
    EXPECT_EQ(r.result, c.result) << static_cast<int>(c.status);
    EXPECT_EQ(r.extended, c.extended) << static_cast<int>(c.status);
  }
}

TEST(PictureDecoding, DecoderStartsAgainAndServesThreadsTogether) {
  // Encoded while the fixture holds GDI+; afterwards nothing else does, so every read below
  // starts it and (when last) shuts it down again.
  const Pixels pixels = SmallColours();
  const std::vector<uint8_t> bytes = EncodePicture(pixels, L"image/png");
  ASSERT_FALSE(bytes.empty());
  for (int round = 0; round < 3; ++round) {
    escpos::RgbImage image;
    ASSERT_EQ(platform::ReadPictureMemory(bytes.data(), bytes.size(), image), PictureStatus::Ok)
        << round;
    EXPECT_EQ(Rgb(image, 4, 2), Rgb(kYellow)) << round;
  }

  // Each thread decodes the same bytes ten times at once with the others; it counts only reads
  // that are Ok with width 5 and the expected colours at (1, 2) and (3, 1), so a read disturbed by
  // another shows as a count below 10.
  constexpr int kThreads = 4;
  // One counter per thread, so no two threads write the same element.
  int good[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        escpos::RgbImage image;
        if (platform::ReadPictureMemory(bytes.data(), bytes.size(), image) == PictureStatus::Ok &&
            image.width == 5 && Rgb(image, 1, 2) == Rgb(kRed) && Rgb(image, 3, 1) == Rgb(kBlack))
          ++good[t];
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[t], 10) << "thread " << t;
}

TEST(PictureToPrinter, PngBecomesRasterImage) {
  // 8 x 400: too tall for the downloaded bit image, so a thermal printer gets GS v 0. Row y
  // shows y's low byte, black for a 1 bit; the 0 bits are transparent black, which must
  // come out white.
  Pixels pixels{8, 400, {}};
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < 8; ++x)
      pixels.argb.push_back(((y & 0xFF) >> (7 - x)) & 1 ? kBlack : 0x00000000);
  const std::vector<uint8_t> bytes = EncodePicture(pixels, L"image/png");
  ASSERT_FALSE(bytes.empty());
  TempFile file("tall.png", bytes);
  escpos::RgbImage image;
  ASSERT_EQ(platform::ReadPictureFile(file.path(), image), PictureStatus::Ok);

  escpos::BitmapPrinter printer;
  printer.lineWidthDots = 512;
  printer.thermal = true;
  escpos::ImageCommands subs;
  ASSERT_EQ(escpos::BuildDecodedPrint(image, escpos::kPictureOwnSize, -1, printer, subs).result, 0);
  // Two commands are expected: the three bytes 1B 61 30, then one raster command holding the whole
  // picture.
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0].bytes, (std::vector<uint8_t>{0x1B, 0x61, 0x30}));
  // The last four header bytes are little-endian sizes, read the way IsFramedRaster reads them: 01
  // 00 is one byte per row for 8 pixels, 90 01 is 0x190 = 400 rows; each row's byte is y, cut to 8
  // bits by the cast.
  std::vector<uint8_t> raster = {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x90, 0x01};
  for (int y = 0; y < 400; ++y) raster.push_back(static_cast<uint8_t>(y));
  EXPECT_EQ(subs[1].bytes, raster);
}
