/*
 * Reads a Windows BMP file from a memory buffer into either an RGB picture or a one-bit dot
 * picture. ReadLayout does all the checking. It parses the file and info headers through
 * ReadHeader, sets the colour masks and palette bounds, and confirms that every row lies inside
 * the buffer before anything is allocated. The result is a Layout of pointers into the caller's
 * data. DecodeBmp and DecodeBmpDots then only walk rows through Layout::row, so the buffer must
 * outlive the call but not the result. BmpStatusResult turns a status into an OPOS result pair.
 */
#include "output/bmp_decoder.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace escpos {

namespace {

// The file header comes before the info header, and its bytes 10 to 13 hold the pixel offset.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionBitFields = 3;

// These are little-endian reads, and callers check the bounds before calling them.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A colour channel given by a bit mask, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  // Shift is the position of the mask's lowest set bit, and max is the mask moved down to bit 0:
  // 0x7C00 gives shift 10 and max 31. A zero mask keeps max at 0, passes contiguous() and always
  // reads as 0.
  explicit Channel(uint32_t m) : mask(m) {
    if (!mask) return;
    while (!((mask >> shift) & 1u)) ++shift;
    max = mask >> shift;
  }
  // A mask with a gap in its bits is no colour channel.
  bool contiguous() const { return (max & (max + 1)) == 0; }
  // Rounds to the nearest value: a 5-bit value of 16 gives (16*255+15)/31 = 132, and 31 gives 255.
  // The 64-bit product keeps a full 32-bit mask from overflowing.
  uint8_t value(uint32_t pixel) const {
    if (!max) return 0;
    const uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

struct Header {
  uint32_t infoSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // negative: rows stored top row first
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t compression = kCompressionRgb;
  uint32_t colorsUsed = 0;
  // A core header is the 12-byte form, with 16-bit unsigned sizes and no compression or
  // colour-count fields. Its palette entries are 3 bytes each.
  bool core = false;
};

// The 4-byte info size is needed first. A size of 12 is read as a core header; any other size must
// be 40 to 1024 and lie wholly inside the buffer.
bool ReadHeader(const uint8_t* data, size_t size, Header& h) {
  if (size < kFileHeaderSize + 4) return false;
  h.infoSize = ReadU32(data + kFileHeaderSize);
  const uint8_t* info = data + kFileHeaderSize;
  if (h.infoSize == 12) {
    if (size < kFileHeaderSize + 12) return false;
    h.core = true;
    h.width = ReadU16(info + 4);
    h.height = ReadU16(info + 6);
    h.planes = ReadU16(info + 8);
    h.bitCount = ReadU16(info + 10);
    return true;
  }
  if (h.infoSize < 40 || h.infoSize > 1024 || size < kFileHeaderSize + h.infoSize) return false;
  // These signed 32-bit fields are widened to 64 bits, so a negative height keeps its sign.
  h.width = static_cast<int32_t>(ReadU32(info + 4));
  h.height = static_cast<int32_t>(ReadU32(info + 8));
  h.planes = ReadU16(info + 12);
  h.bitCount = ReadU16(info + 14);
  h.compression = ReadU32(info + 16);
  h.colorsUsed = ReadU32(info + 32);
  return true;
}

// Depths of 16 and 32 bits exist only with the longer headers.
bool ValidDepth(const Header& h) {
  switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24: return true;
    case 16:
    case 32: return !h.core;
    default: return false;
  }
}

// Where the pixels of a checked file are and how to read them.
struct Layout {
  int width = 0;
  int rows = 0;
  bool topDown = false;
  uint16_t bitCount = 0;
  uint64_t stride = 0;
  const uint8_t* palette = nullptr;
  uint32_t paletteCount = 0;
  uint32_t entrySize = 4;
  const uint8_t* pixels = nullptr;
  uint32_t masks[3] = {0, 0, 0};

  // y counts from the top. A bottom-up file stores its last row first, so y 0 of a 5-row file is
  // file row 4.
  const uint8_t* row(int y) const {
    const size_t fileRow = topDown ? static_cast<size_t>(y) : static_cast<size_t>(rows - 1 - y);
    return pixels + fileRow * stride;
  }
};

BmpStatus ReadLayout(const uint8_t* data, size_t size, Layout& layout) {
  // A size of at least 14 makes the pixel offset at bytes 10 to 13 readable before the header is
  // parsed.
  if (data == nullptr || size < kFileHeaderSize) return BmpStatus::TooShort;
  if (data[0] != 'B' || data[1] != 'M') return BmpStatus::NotBmp;
  const uint64_t pixelOffset = ReadU32(data + 10);

  Header h;
  if (!ReadHeader(data, size, h)) return BmpStatus::BadFormat;
  if (h.planes != 1 || !ValidDepth(h)) return BmpStatus::BadFormat;
  // Only uncompressed data is read, plus bit fields for 16 and 32 bits.
  if (h.compression != kCompressionRgb &&
      !(h.compression == kCompressionBitFields && (h.bitCount == 16 || h.bitCount == 32)))
    return BmpStatus::BadFormat;
  if (h.width <= 0 || h.height == 0) return BmpStatus::BadFormat;
  const bool topDown = h.height < 0;
  const int64_t rows = topDown ? -h.height : h.height;  // 64-bit: no overflow at INT32_MIN
  // The limits are checked on the 64-bit values before any int cast, and the product check bounds
  // the allocation the decoders make later.
  if (h.width > kMaxImageDimension || rows > kMaxImageDimension ||
      static_cast<uint64_t>(h.width) * static_cast<uint64_t>(rows) > kMaxImagePixels)
    return BmpStatus::TooBig;

  // What lies between the info header and the pixels: bit masks, then the palette.
  uint64_t tableAt = kFileHeaderSize + h.infoSize;
  uint32_t* masks = layout.masks;
  if (h.compression == kCompressionBitFields) {
    // With a 40-byte header the masks sit right after it, at offset 54, and the palette starts 12
    // bytes later. A longer header holds the masks itself at the same offset.
    const uint64_t masksAt = kFileHeaderSize + 40;
    if (h.infoSize < 52) tableAt += 12;  // the masks follow a 40-byte header
    if (tableAt > pixelOffset || masksAt + 12 > size) return BmpStatus::BadFormat;
    for (int i = 0; i < 3; ++i) masks[i] = ReadU32(data + masksAt + 4 * i);
  } else if (h.bitCount == 16) {
    // Without bit fields, 16 bits default to 5 bits per channel and 32 bits to 8. Other depths
    // keep zero masks, which the check below lets through.
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (h.bitCount == 32) {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
  }
  // A mask with a gap is refused: 0x5 gives max 5, and 5 & 6 = 4.
  for (uint32_t mask : layout.masks)
    if (!Channel(mask).contiguous()) return BmpStatus::BadFormat;

  uint32_t paletteCount = 0;
  const uint32_t entrySize = h.core ? 3 : 4;
  // A colorsUsed of 0 means the full table, which is 256 entries of 4 bytes at 8 bits. The whole
  // table must end by the pixel offset.
  if (h.bitCount <= 8) {
    const uint32_t full = 1u << h.bitCount;
    if (h.colorsUsed > full) return BmpStatus::BadFormat;
    paletteCount = h.colorsUsed ? h.colorsUsed : full;
    if (tableAt + uint64_t(paletteCount) * entrySize > pixelOffset) return BmpStatus::BadFormat;
  }
  // This check also covers the depths that have no palette.
  if (pixelOffset < tableAt || pixelOffset > size) return BmpStatus::BadFormat;

  // Rows are padded to four bytes; the last row may lack its padding.
  const uint64_t rowBytes = (static_cast<uint64_t>(h.width) * h.bitCount + 7) / 8;
  // A 10-pixel 24-bit row is 30 bytes, padded to a 32-byte stride. The check below then needs
  // offset + 32 * (rows - 1) + 30 bytes.
  const uint64_t stride = (rowBytes + 3) / 4 * 4;
  if (pixelOffset + stride * static_cast<uint64_t>(rows - 1) + rowBytes > size)
    return BmpStatus::BadFormat;

  // These casts are in range after the size limits above.
  layout.width = static_cast<int>(h.width);
  layout.rows = static_cast<int>(rows);
  layout.topDown = topDown;
  layout.bitCount = h.bitCount;
  layout.stride = stride;
  layout.palette = data + tableAt;
  layout.paletteCount = paletteCount;
  layout.entrySize = entrySize;
  layout.pixels = data + pixelOffset;
  return BmpStatus::Ok;
}

// The colour of palette index `index`; an index past a short palette is black.
void PaletteColour(const Layout& layout, unsigned index, uint8_t* rgb) {
  // File entries are in blue, green, red order, hence the swap.
  if (index < layout.paletteCount) {
    const uint8_t* entry = layout.palette + index * layout.entrySize;
    rgb[0] = entry[2];
    rgb[1] = entry[1];
    rgb[2] = entry[0];
  } else {
    rgb[0] = rgb[1] = rgb[2] = 0;
  }
}

bool IsWhite(const uint8_t* rgb) { return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255; }

// The dots of one row of a 1-bit file: each palette entry either prints or not, so a whole
// byte of eight pixels maps to a byte of eight dots at once.
void OneBitRow(const uint8_t* row, int width, bool dot0, bool dot1, uint8_t* out) {
  const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
  // When both entries print or neither does, the row is all ones or all zeros. When only entry 1
  // prints, the bits are copied as stored; when only entry 0 prints, they are inverted.
  if (dot0 == dot1) {
    std::memset(out, dot0 ? 0xFF : 0x00, bytes);
  } else if (dot1) {
    std::memcpy(out, row, bytes);
  } else {
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(~row[i]);
  }
  // Clears the bits past the width in the last byte. For width 10 the mask is 0xFF00 >> 2, cast to
  // 0xC0, which keeps the two leading bits.
  if (width % 8) out[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
}

}  // namespace

BmpStatus DecodeBmp(const uint8_t* data, size_t size, RgbImage& out) {
  // The output is reset first so that a failed call leaves an empty picture. The new one is built
  // aside and moved in only on success.
  out = RgbImage();
  Layout layout;
  const BmpStatus status = ReadLayout(data, size, layout);
  if (status != BmpStatus::Ok) return status;

  const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
  const unsigned bits = layout.bitCount;
  RgbImage image;
  image.width = layout.width;
  image.height = layout.rows;
  image.rgb.resize(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.rows) * 3);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = layout.row(y);
    for (int x = 0; x < image.width; ++x) {
      uint8_t* px = image.pixel(x, y);
      if (bits <= 8) {
        // Indexes are packed from the high bits. At 4 bits, x 2 is the high nibble of byte 1
        // (shift 4) and x 3 is its low nibble (shift 0).
        const unsigned bitPos = static_cast<unsigned>(x) * bits;
        const unsigned shift = 8 - bits - bitPos % 8;
        PaletteColour(layout, (row[bitPos / 8] >> shift) & ((1u << bits) - 1), px);
      } else if (bits == 24) {
        // 24-bit pixels are stored blue, green, red.
        const uint8_t* p = row + static_cast<size_t>(x) * 3;
        px[0] = p[2];
        px[1] = p[1];
        px[2] = p[0];
      } else {
        const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
        // Each channel is taken out by its mask and scaled to 0..255 by Channel::value.
        const uint32_t v = bits == 16 ? ReadU16(p) : ReadU32(p);
        px[0] = red.value(v);
        px[1] = green.value(v);
        px[2] = blue.value(v);
      }
    }
  }
  out = std::move(image);
  return BmpStatus::Ok;
}

BmpStatus DecodeBmpDots(const uint8_t* data, size_t size, MonoImage& out) {
  out = MonoImage();
  Layout layout;
  const BmpStatus status = ReadLayout(data, size, layout);
  if (status != BmpStatus::Ok) return status;

  const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
  const unsigned bits = layout.bitCount;
  // Palette pictures: whether each index prints, looked up once.
  bool indexPrints[256] = {};
  // Every index the depth can hold is looked up. An index past a short palette is black, so it
  // prints.
  if (bits <= 8) {
    for (unsigned i = 0; i < (1u << bits); ++i) {
      uint8_t rgb[3];
      PaletteColour(layout, i, rgb);
      indexPrints[i] = !IsWhite(rgb);
    }
  }
  MonoImage dots(layout.width, layout.rows);
  for (int y = 0; y < dots.height; ++y) {
    const uint8_t* row = layout.row(y);
    // Rows are bytesPerRow apart in the dot buffer, and dots are set high bit first.
    uint8_t* outRow = dots.bits.data() + static_cast<size_t>(y) * dots.bytesPerRow;
    if (bits == 1) {
      // 1-bit rows go through OneBitRow and skip the per-pixel loop.
      OneBitRow(row, dots.width, indexPrints[0], indexPrints[1], outRow);
      continue;
    }
    for (int x = 0; x < dots.width; ++x) {
      bool prints;
      if (bits <= 8) {
        const unsigned bitPos = static_cast<unsigned>(x) * bits;
        const unsigned shift = 8 - bits - bitPos % 8;
        prints = indexPrints[(row[bitPos / 8] >> shift) & ((1u << bits) - 1)];
      } else if (bits == 24) {
        const uint8_t* p = row + static_cast<size_t>(x) * 3;
        // Pure white means all three bytes are 255, whatever their order.
        prints = !(p[0] == 255 && p[1] == 255 && p[2] == 255);
      } else {
        const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
        const uint32_t v = bits == 16 ? ReadU16(p) : ReadU32(p);
        // White is judged after scaling, so a 5-bit channel of 31 counts as 255.
        prints = !(red.value(v) == 255 && green.value(v) == 255 && blue.value(v) == 255);
      }
      // Bits are only ORed in here; a pixel that does not print leaves its bit as the new picture
      // held it.
      if (prints) outRow[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  out = std::move(dots);
  return BmpStatus::Ok;
}

BmpResult BmpStatusResult(BmpStatus status) {
  switch (status) {
    case BmpStatus::Ok: return {0, 0};
    case BmpStatus::NotBmp:
    case BmpStatus::TooShort: return {106, 0};
    case BmpStatus::TooBig: return {114, 206};
    // BadFormat falls through to 114 / 207, as does any value outside the enum.
    case BmpStatus::BadFormat: break;
  }
  return {114, 207};
}

}  // namespace escpos
