// Pictures to printer commands, on the two pictures the peer comparison uses (576 x 1000 dots,
// the width of an 80 mm receipt): a grey photo-like picture as the platform's decoder hands it
// over (PrintMemoryBitmap, raster images), and a 1-bit BMP file (PrintBitmap). Writes the
// pixels and the dots of our commands for the peer's check, then times our side.
//
//   picture_bench OUTDIR      prints one JSON object per measure
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "output/bitmap_print.h"
#include "output/bmp_decoder.h"
#include "tests/output-bitmap/bmp_builder.h"

using namespace escpos;

namespace {

constexpr int kWidth = 576;
constexpr int kHeight = 1000;

// Smooth shading, soft shapes and grain: every grey level occurs, and the threshold cuts
// through regions, edges and noise as it does in a photo.
RgbImage greyPhoto() {
  RgbImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.rgb.resize(size_t(kWidth) * kHeight * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double v = 40 + 180.0 * (x + y) / (kWidth + kHeight);
      v += 45 * std::sin(x / 37.0) * std::cos(y / 53.0);
      const double dx = x - 300, dy = y - 420;
      v -= 90 * std::exp(-(dx * dx + dy * dy) / (2 * 110.0 * 110.0));
      seed = seed * 1664525u + 1013904223u;
      v += static_cast<int>((seed >> 24) % 41) - 20;
      const uint8_t g = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      uint8_t* p = image.pixel(x, y);
      p[0] = p[1] = p[2] = g;
    }
  }
  return image;
}

// The photo dithered to two colours (ordered dither), as a 1-bit BMP with a black-and-white
// palette, stored bottom row first as most files are.
std::vector<uint8_t> oneBitBmp(const RgbImage& photo) {
  static const int kBayer[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  BmpFile f;
  f.width = kWidth;
  f.height = kHeight;
  f.bitCount = 1;
  f.palette = {0x000000, 0xFFFFFF};
  for (int y = 0; y < kHeight; ++y) {
    std::vector<uint8_t> row(kWidth / 8, 0);
    for (int x = 0; x < kWidth; ++x)
      if (photo.pixel(x, y)[0] * 64 / 256 > kBayer[y % 8][x % 8])  // white: index 1
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    f.rows.push_back(row);
  }
  return buildBmp(f);
}

BitmapPrinter receiptPrinter() {
  BitmapPrinter printer;
  printer.lineWidthDots = kWidth;
  printer.thermal = true;
  return printer;
}

// The rows the raster commands carry, in order.
std::vector<uint8_t> rasterDots(const ImageCommands& commands) {
  std::vector<uint8_t> dots;
  for (const ImageCommand& c : commands)
    if (c.bytes.size() >= 8 && c.bytes[0] == 0x1D && c.bytes[1] == 0x76 && c.bytes[2] == 0x30)
      dots.insert(dots.end(), c.bytes.begin() + 8, c.bytes.end());
  return dots;
}

size_t commandBytes(const ImageCommands& commands) {
  size_t n = 0;
  for (const ImageCommand& c : commands) n += c.bytes.size();
  return n;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> rgba(const RgbImage& image) {
  std::vector<uint8_t> out;
  out.reserve(image.rgb.size() / 3 * 4);
  for (size_t i = 0; i < image.rgb.size(); i += 3)
    out.insert(out.end(), {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2], 255});
  return out;
}

void report(const char* name, const BenchTime& t, size_t bytes) {
  std::printf(
      "{\"measure\": \"%s\", \"wall_ms\": %.4f, \"cpu_ms\": %.4f, \"printer_bytes\": %zu}\n", name,
      t.wallMs, t.cpuMs, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: picture_bench OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const BitmapPrinter printer = receiptPrinter();
  const RgbImage photo = greyPhoto();
  const std::vector<uint8_t> bmp = oneBitBmp(photo);

  // What the peer gets: the same pixels (RGBA, as it takes them) and our dots to compare.
  ImageCommands grey, oneBit;
  if (BuildMemoryPrint(photo, kPictureOwnSize, -2, printer, grey).result != 0) return 1;
  MonoImage fileDots;
  if (DecodeBmpDots(bmp.data(), bmp.size(), fileDots) != BmpStatus::Ok) return 1;
  if (BuildBmpPrint(fileDots, kPictureOwnSize, -2, printer, oneBit).result != 0) return 1;
  RgbImage bmpPixels;
  if (DecodeBmp(bmp.data(), bmp.size(), bmpPixels) != BmpStatus::Ok) return 1;
  if (!writeFile(dir + "/grey.rgba", rgba(photo)) ||
      !writeFile(dir + "/grey.dots", rasterDots(grey)) ||
      !writeFile(dir + "/onebit.rgba", rgba(bmpPixels)) ||
      !writeFile(dir + "/onebit.dots", rasterDots(oneBit)) ||
      !writeFile(dir + "/onebit.bmp", bmp)) {
    std::fprintf(stderr, "picture_bench: cannot write to %s\n", dir.c_str());
    return 1;
  }

  const int warmUp = 20, rounds = 15, calls = 20;
  const BenchTime greyTime = timeCalls(
      [&] {
        ImageCommands out;
        BuildMemoryPrint(photo, kPictureOwnSize, -2, printer, out);
      },
      warmUp, rounds, calls);
  report("grey_photo", greyTime, commandBytes(grey));

  // The BMP from its file bytes: reading the file's pixels is part of our work.
  const BenchTime bmpTime = timeCalls(
      [&] {
        MonoImage dots;
        DecodeBmpDots(bmp.data(), bmp.size(), dots);
        ImageCommands out;
        BuildBmpPrint(dots, kPictureOwnSize, -2, printer, out);
      },
      warmUp, rounds, calls);
  report("one_bit_bmp", bmpTime, commandBytes(oneBit));

  // The same file through a colour picture, the way every BMP went before the direct path.
  const BenchTime viaColour = timeCalls(
      [&] {
        RgbImage image;
        DecodeBmp(bmp.data(), bmp.size(), image);
        ImageCommands out;
        BuildBmpPrint(image, kPictureOwnSize, -2, printer, out);
      },
      warmUp, rounds, calls);
  report("one_bit_bmp_via_colour", viaColour, commandBytes(oneBit));
  return 0;
}
