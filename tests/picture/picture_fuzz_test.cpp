// Damaged pictures through GDI+ (the decoding behind PrintMemoryBitmap and every picture file
// that is not BMP): pictures of several formats that GDI+'s encoders made are mutated from fixed
// seeds (bytes changed, cut, repeated, inserted) and decoded from memory and from a file. Each
// must give a status without a crash; a decoded picture keeps the caps and its own size; the
// memory and the file path agree on status and pixels; and the memory picture's print answers
// 0, 106 or 114 with complete raster commands.
#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "output/bitmap_print.h"
#include "platform/picture.h"
#include "tests/picture/picture_fixtures.h"

using platform::CPicture;
using platform::PictureStatus;

namespace {

// One small picture in each of `mimes`, as GDI+'s encoders write it.
std::vector<std::vector<uint8_t>> Seeds(std::initializer_list<const wchar_t*> mimes) {
  Pixels p{7, 5, {}};
  for (int i = 0; i < p.width * p.height; ++i)
    p.argb.push_back(i % 3 == 0 ? 0xFF000000u : i % 3 == 1 ? 0xFFFFFFFFu : 0x80336699u);
  std::vector<std::vector<uint8_t>> seeds;
  for (const wchar_t* mime : mimes) {
    std::vector<uint8_t> bytes = EncodePicture(p, mime);
    if (!bytes.empty()) seeds.push_back(std::move(bytes));
  }
  return seeds;
}

// One to four changes of the kinds that damage a picture's headers and chunks.
std::vector<uint8_t> Mutate(std::vector<uint8_t> b, std::mt19937& rng) {
  auto below = [&rng](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  static const uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x40};
  const int changes = 1 + static_cast<int>(below(4));
  for (int i = 0; i < changes && !b.empty(); ++i) {
    const size_t at = below(b.size());
    switch (below(6)) {
      case 0: b[at] ^= static_cast<uint8_t>(1u << below(8)); break;
      case 1: b[at] = kInteresting[below(sizeof kInteresting)]; break;
      case 2: b.resize(at); break;
      case 3: {
        const size_t n = std::min<size_t>(1 + below(16), b.size() - at);
        const std::vector<uint8_t> chunk(b.begin() + at, b.begin() + at + n);
        b.insert(b.begin() + below(b.size()), chunk.begin(), chunk.end());
        break;
      }
      case 4: b.insert(b.begin() + at, static_cast<uint8_t>(rng())); break;
      default:
        // A 16- or 32-bit field set large: widths, heights, lengths, offsets.
        for (size_t k = 0; k < 4 && at + k < b.size(); ++k) b[at + k] = k < 2 ? 0xFF : 0x7F;
        break;
    }
  }
  return b;
}

bool IsFramedRaster(const escpos::ImageCommands& commands) {
  for (const escpos::ImageCommand& c : commands) {
    const std::vector<uint8_t>& b = c.bytes;
    if (b.size() < 8 || b[0] != 0x1D || b[1] != 0x76) continue;
    const size_t width = b[4] + 256u * b[5];
    const size_t rows = b[6] + 256u * b[7];
    if (b.size() != 8 + width * rows) return false;
  }
  return true;
}

// Damaged copies of `seeds` from the fixed seeds 1 to `rounds`, each decoded from memory and
// from a file and the memory picture printed.
void DecodeDamagedPictures(const std::vector<std::vector<uint8_t>>& seeds, uint32_t rounds) {
  int decoded = 0;
  for (uint32_t seed = 1; seed <= rounds; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<uint8_t> bytes = Mutate(seeds[seed % seeds.size()], rng);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << bytes.size() << " bytes");

    CPicture picture;
    const PictureStatus status = picture.LoadMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(status == PictureStatus::Ok || status == PictureStatus::BadFormat ||
                status == PictureStatus::TooBig || status == PictureStatus::NoMemory)
        << static_cast<int>(status);
    escpos::RgbImage fromMemory;
    if (status == PictureStatus::Ok) {
      ASSERT_TRUE(platform::PictureSizeAllowed(picture.Width(), picture.Height()));
      ASSERT_EQ(PictureStatus::Ok, picture.ToRgbImage(fromMemory));
      ASSERT_EQ(picture.Width(), fromMemory.width);
      ASSERT_EQ(picture.Height(), fromMemory.height);
      ASSERT_EQ(static_cast<size_t>(fromMemory.width) * fromMemory.height * 3,
                fromMemory.rgb.size());
      ++decoded;
    } else {
      EXPECT_FALSE(picture.IsLoaded());
    }

    if (!bytes.empty()) {
      TempFile file("fuzz.pic", bytes);
      escpos::RgbImage fromFile;
      ASSERT_EQ(status, platform::ReadPictureFile(file.path(), fromFile));
      ASSERT_EQ(fromMemory.width, fromFile.width);
      ASSERT_EQ(fromMemory.height, fromFile.height);
      ASSERT_TRUE(fromMemory.rgb == fromFile.rgb);
    }

    if (status == PictureStatus::Ok) {
      escpos::BitmapPrinter printer;
      printer.thermal = seed % 2 == 0;
      printer.lineWidthDots = printer.thermal ? 512 : 396;
      escpos::ImageCommands commands;
      const escpos::PictureOutcome outcome =
          escpos::BuildMemoryPrint(fromMemory, escpos::kPictureOwnSize, -2, printer, commands);
      ASSERT_TRUE(outcome.result == 0 || outcome.result == 106 || outcome.result == 114)
          << outcome.result;
      ASSERT_TRUE(IsFramedRaster(commands));
    }
  }
  // The mutations must leave some pictures decodable, or the checks above saw none.
  EXPECT_GT(decoded, 0);
}

}  // namespace

// GIF and JPEG: the formats whose decoders under Wine survive every damage tried here, so this
// part runs in every build.
TEST(PictureFuzz, DamagedGifAndJpegDecodeAlikeFromMemoryAndFileWithinTheCaps) {
  const std::vector<std::vector<uint8_t>> seeds = Seeds({L"image/gif", L"image/jpeg"});
  ASSERT_EQ(2u, seeds.size()) << "GDI+ encoders for the seeds";
  DecodeDamagedPictures(seeds, 400);
}

// Every format. Disabled: under Wine the decoders behind GDI+ (windowscodecs) end some damaged
// PNG, BMP and TIFF pictures in an access violation inside the C runtime, right after reporting
// the damage (seeds 152, 163, 203 among others), so the test stops there whatever this code
// does. Run it with --gtest_also_run_disabled_tests where GDI+ is the platform's own.
TEST(PictureFuzz, DISABLED_DamagedPicturesDecodeAlikeFromMemoryAndFileWithinTheCaps) {
  const std::vector<std::vector<uint8_t>> seeds =
      Seeds({L"image/png", L"image/gif", L"image/jpeg", L"image/tiff", L"image/bmp"});
  ASSERT_GE(seeds.size(), 3u) << "GDI+ encoders for the seeds";
  DecodeDamagedPictures(seeds, 400);
}
