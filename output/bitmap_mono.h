#pragma once
// One bit per printer dot: the form every picture takes before it becomes printer commands.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "output/image.h"

namespace escpos {

struct MonoImage {
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;        // (width + 7) / 8
  std::vector<uint8_t> bits;  // rows top first, bit 7 the leftmost dot, 1 = printed dot

  MonoImage() = default;
  MonoImage(int w, int h)
      : width(w),
        height(h),
        bytesPerRow((w + 7) / 8),
        bits(static_cast<size_t>((w + 7) / 8) * static_cast<size_t>(h), 0) {}

  bool dot(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return (bits[static_cast<size_t>(y) * bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
  }
  void SetDot(int x, int y) {
    bits[static_cast<size_t>(y) * bytesPerRow + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  const uint8_t* row(int y) const { return bits.data() + static_cast<size_t>(y) * bytesPerRow; }
};

// Which pixels print.
enum class DotRule {
  NotWhite,  // every pixel but pure white (BMP files, as a colour-to-monochrome copy does)
  Dark,      // grey value (R x 299 + G x 701) / 1000 at most 127 (other picture formats)
};

// The picture stretched to destW x destH by nearest pixel, then reduced to dots.
MonoImage ScaleToMono(const RgbImage& image, int destW, int destH, DotRule rule);

// Dots stretched to destW x destH by nearest dot, the same pixel choice as ScaleToMono: a
// picture reduced to dots at its own size and then scaled gives the dots ScaleToMono gives.
MonoImage ScaleDots(const MonoImage& dots, int destW, int destH);

}  // namespace escpos
