/*
 * Serialises a BmpFile description into BMP bytes: a 14-byte file header, an info header of the
 * requested size, optional bit-field masks, the palette and the pixel rows. Header fields go at
 * fixed offsets through put16 and put32, low byte first. The file size and pixel offset are
 * written last, once the rows are laid out.
 */
#pragma once
// BMP files built in the tests, with every header field open to being set wrong on purpose.
#include <cstdint>
#include <vector>

// The defaults describe a 1 by 1, 24-bit file with a 40-byte header; each test changes only the
// fields a case needs.
struct BmpFile {
  int32_t width = 1;
  int32_t height = 1;  // negative: written top row first
  uint16_t bitCount = 24;
  uint32_t infoSize = 40;
  uint32_t compression = 0;
  uint16_t planes = 1;
  std::vector<uint32_t> palette;           // 0xRRGGBB
  int64_t colorsUsed = -1;                 // -1: the palette's size
  std::vector<uint32_t> masks;             // written after a 40-byte header, or inside a larger one
  std::vector<std::vector<uint8_t>> rows;  // top row first, without padding
  int64_t pixelOffset = -1;                // -1: right after the palette
  bool padLastRow = true;
};

inline void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
inline void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  put16(v, at, x & 0xFFFF);
  put16(v, at + 2, x >> 16);
}

inline std::vector<uint8_t> buildBmp(const BmpFile& f) {
  std::vector<uint8_t> out(14 + f.infoSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 14, f.infoSize);
  // A 12-byte core header holds 16-bit width, height, planes and bit count. Sizes from 40 up take
  // 32-bit width and height, plus compression and the colour count at offset 46. Sizes in between
  // get none of these fields.
  if (f.infoSize == 12) {
    put16(out, 18, static_cast<uint32_t>(f.width));
    put16(out, 20, static_cast<uint32_t>(f.height));
    put16(out, 22, f.planes);
    put16(out, 24, f.bitCount);
  } else if (f.infoSize >= 40) {
    put32(out, 18, static_cast<uint32_t>(f.width));
    put32(out, 22, static_cast<uint32_t>(f.height));
    put16(out, 26, f.planes);
    put16(out, 28, f.bitCount);
    put32(out, 30, f.compression);
    put32(out, 46, static_cast<uint32_t>(f.colorsUsed >= 0 ? f.colorsUsed : f.palette.size()));
  }
  for (size_t i = 0; i < f.masks.size(); ++i) {
    // Masks are written at offset 54, right after the first 40 header bytes, when the header has
    // room; otherwise they are appended after the header.
    if (f.infoSize >= 52) {
      put32(out, 54 + 4 * i, f.masks[i]);
    } else {
      out.resize(out.size() + 4);
      put32(out, out.size() - 4, f.masks[i]);
    }
  }
  for (uint32_t c : f.palette) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c >> 16));
    // Each entry is written low byte first, that is blue, green, red, with a fourth zero byte
    // except in core headers.
    if (f.infoSize != 12) out.push_back(0);
  }
  const size_t natural = out.size();
  const size_t offset = f.pixelOffset >= 0 ? static_cast<size_t>(f.pixelOffset) : natural;
  if (offset > out.size()) out.resize(offset, 0);
  const bool topDown = f.height < 0;
  for (size_t i = 0; i < f.rows.size(); ++i) {
    // Rows are kept top row first; a positive height writes them last to first, which gives a
    // bottom-up file.
    const auto& row = f.rows[topDown ? i : f.rows.size() - 1 - i];
    out.insert(out.end(), row.begin(), row.end());
    const bool last = i + 1 == f.rows.size();
    // Padding is counted from the pixel offset, so every row except an unpadded last one ends on a
    // multiple of 4 bytes past it.
    if (f.padLastRow || !last)
      while ((out.size() - offset) % 4) out.push_back(0);
  }
  // The size and offset fields are filled only now, after the rows are in place.
  put32(out, 2, static_cast<uint32_t>(out.size()));
  put32(out, 10, static_cast<uint32_t>(offset));
  return out;
}
