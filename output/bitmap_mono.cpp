/*
 * Turns colour pictures into one-bit dots and rescales existing dot pictures by nearest pixel.
 * ScaleToMono and ScaleDots both pick source columns with SourceColumns and source rows with
 * SourceRow, so converting first and scaling afterwards gives the same dots. While walking
 * destination rows, both functions copy the row just written whenever it maps to the same source
 * row, instead of converting that source row again.
 */
#include "output/bitmap_mono.h"

#include <cstring>

namespace escpos {

namespace {

// Source column of each destination column: nearest pixel, x * sourceWidth / destW.
std::vector<int> SourceColumns(int sourceWidth, int destW) {
  // Enlarging 3 to 6 columns gives 0,0,1,1,2,2, and shrinking 6 to 3 gives 0,2,4. The 64-bit
  // product keeps x * sourceWidth from overflowing.
  std::vector<int> columns(static_cast<size_t>(destW));
  for (int x = 0; x < destW; ++x)
    columns[static_cast<size_t>(x)] =
        static_cast<int>(static_cast<int64_t>(x) * sourceWidth / destW);
  return columns;
}

int SourceRow(int y, int sourceHeight, int destH) {
  return static_cast<int>(static_cast<int64_t>(y) * sourceHeight / destH);
}

// One row of colour pixels to dots, eight at a time. `columns` is null when the row is taken
// as it is. The dot tests are written out so that the loop has no call and no branch per pixel.
template <DotRule rule>
void RowToDots(const uint8_t* rgb, const int* columns, int destW, uint8_t* out) {
  auto prints = [rgb, columns](int x) -> unsigned {
    const uint8_t* p = rgb + 3 * static_cast<size_t>(columns ? columns[x] : x);
    // The AND of the three channels equals 255 only for pure white, so any other pixel prints.
    if (rule == DotRule::NotWhite) return (p[0] & p[1] & p[2]) != 255;
    // (R x 299 + G x 701) / 1000 <= 127, without the division.
    return static_cast<unsigned>(p[0] * 299 + p[1] * 701) < 128000u;
  };
  // Whole groups of eight columns are packed without a loop per bit. A trailing partial group
  // follows below: with destW 13, columns 8 to 12 take bits 7 to 3 of the second byte, and its low
  // three bits stay 0.
  const int whole = destW / 8;
  for (int i = 0; i < whole; ++i) {
    const int x = 8 * i;
    out[i] = static_cast<uint8_t>(prints(x) << 7 | prints(x + 1) << 6 | prints(x + 2) << 5 |
                                  prints(x + 3) << 4 | prints(x + 4) << 3 | prints(x + 5) << 2 |
                                  prints(x + 6) << 1 | prints(x + 7));
  }
  if (destW % 8) {
    unsigned byte = 0;
    for (int x = 8 * whole; x < destW; ++x) byte |= prints(x) << (7 - x % 8);
    out[whole] = static_cast<uint8_t>(byte);
  }
}

template <DotRule rule>
MonoImage ScaleRows(const RgbImage& image, int destW, int destH) {
  MonoImage mono(destW, destH);
  const bool sameWidth = destW == image.width;
  const std::vector<int> columns =
      sameWidth ? std::vector<int>() : SourceColumns(image.width, destW);
  // -1 matches no source row, so the first destination row is always converted.
  int previous = -1;
  for (int y = 0; y < destH; ++y) {
    uint8_t* out = mono.bits.data() + static_cast<size_t>(y) * mono.bytesPerRow;
    const int sy = SourceRow(y, image.height, destH);
    // SourceRow never decreases as y grows, so a repeated source row is always the one just
    // written.
    if (sy == previous) {  // an enlarged picture repeats its rows
      std::memcpy(out, out - mono.bytesPerRow, static_cast<size_t>(mono.bytesPerRow));
      continue;
    }
    previous = sy;
    RowToDots<rule>(image.pixel(0, sy), sameWidth ? nullptr : columns.data(), destW, out);
  }
  return mono;
}

}  // namespace

MonoImage ScaleToMono(const RgbImage& image, int destW, int destH, DotRule rule) {
  // Any empty size gives an empty 0 x 0 picture with no bits.
  if (destW <= 0 || destH <= 0 || image.width <= 0 || image.height <= 0) return MonoImage();
  return rule == DotRule::NotWhite ? ScaleRows<DotRule::NotWhite>(image, destW, destH)
                                   : ScaleRows<DotRule::Dark>(image, destW, destH);
}

MonoImage ScaleDots(const MonoImage& dots, int destW, int destH) {
  if (destW <= 0 || destH <= 0 || dots.width <= 0 || dots.height <= 0) return MonoImage();
  // At the same size the dots are returned as they are.
  if (destW == dots.width && destH == dots.height) return dots;
  MonoImage mono(destW, destH);
  const bool sameWidth = destW == dots.width;
  const std::vector<int> columns =
      sameWidth ? std::vector<int>() : SourceColumns(dots.width, destW);
  const size_t rowBytes = static_cast<size_t>(mono.bytesPerRow);
  int previous = -1;
  for (int y = 0; y < destH; ++y) {
    uint8_t* out = mono.bits.data() + static_cast<size_t>(y) * rowBytes;
    const int sy = SourceRow(y, dots.height, destH);
    if (sy == previous) {
      std::memcpy(out, out - rowBytes, rowBytes);
      continue;
    }
    previous = sy;
    const uint8_t* in = dots.row(sy);
    if (sameWidth) {
      std::memcpy(out, in, rowBytes);
      continue;
    }
    for (int x = 0; x < destW; ++x) {
      const int sx = columns[static_cast<size_t>(x)];
      // Only set bits are written; the rest stay 0 from the MonoImage constructor, which fills the
      // buffer with zeros.
      if ((in[sx / 8] >> (7 - sx % 8)) & 1) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return mono;
}

}  // namespace escpos
