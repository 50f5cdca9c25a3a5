#include "output/bmp_decoder.h"

#include <cstdint>
#include <utility>

namespace escpos {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionBitFields = 3;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A colour channel given by a bit mask, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m) : mask(m) {
        if (!mask) return;
        while (!((mask >> shift) & 1u)) ++shift;
        max = mask >> shift;
    }
    // A mask with a gap in its bits is no colour channel.
    bool contiguous() const { return (max & (max + 1)) == 0; }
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
    bool core = false;
};

bool readHeader(const uint8_t* data, size_t size, Header& h) {
    if (size < kFileHeaderSize + 4) return false;
    h.infoSize = u32(data + kFileHeaderSize);
    const uint8_t* info = data + kFileHeaderSize;
    if (h.infoSize == 12) {
        if (size < kFileHeaderSize + 12) return false;
        h.core = true;
        h.width = u16(info + 4);
        h.height = u16(info + 6);
        h.planes = u16(info + 8);
        h.bitCount = u16(info + 10);
        return true;
    }
    if (h.infoSize < 40 || h.infoSize > 1024 || size < kFileHeaderSize + h.infoSize) return false;
    h.width = static_cast<int32_t>(u32(info + 4));
    h.height = static_cast<int32_t>(u32(info + 8));
    h.planes = u16(info + 12);
    h.bitCount = u16(info + 14);
    h.compression = u32(info + 16);
    h.colorsUsed = u32(info + 32);
    return true;
}

bool validDepth(const Header& h) {
    switch (h.bitCount) {
    case 1: case 4: case 8: case 24: return true;
    case 16: case 32: return !h.core;
    default: return false;
    }
}

}  // namespace

BmpStatus decodeBmp(const uint8_t* data, size_t size, RgbImage& out) {
    out = RgbImage();
    if (data == nullptr || size < kFileHeaderSize) return BmpStatus::TooShort;
    if (data[0] != 'B' || data[1] != 'M') return BmpStatus::NotBmp;
    const uint64_t pixelOffset = u32(data + 10);

    Header h;
    if (!readHeader(data, size, h)) return BmpStatus::BadFormat;
    if (h.planes != 1 || !validDepth(h)) return BmpStatus::BadFormat;
    if (h.compression != kCompressionRgb &&
        !(h.compression == kCompressionBitFields && (h.bitCount == 16 || h.bitCount == 32)))
        return BmpStatus::BadFormat;
    if (h.width <= 0 || h.height == 0) return BmpStatus::BadFormat;
    const bool topDown = h.height < 0;
    const int64_t rows = topDown ? -h.height : h.height;  // 64-bit: no overflow at INT32_MIN
    if (h.width > kMaxImageDimension || rows > kMaxImageDimension ||
        static_cast<uint64_t>(h.width) * static_cast<uint64_t>(rows) > kMaxImagePixels)
        return BmpStatus::TooBig;

    // What lies between the info header and the pixels: bit masks, then the palette.
    uint64_t tableAt = kFileHeaderSize + h.infoSize;
    uint32_t masks[3] = {0, 0, 0};
    if (h.compression == kCompressionBitFields) {
        const uint64_t masksAt = kFileHeaderSize + 40;
        if (h.infoSize < 52) tableAt += 12;  // the masks follow a 40-byte header
        if (tableAt > pixelOffset || masksAt + 12 > size) return BmpStatus::BadFormat;
        for (int i = 0; i < 3; ++i) masks[i] = u32(data + masksAt + 4 * i);
    } else if (h.bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (h.bitCount == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    if (!red.contiguous() || !green.contiguous() || !blue.contiguous()) return BmpStatus::BadFormat;

    uint32_t paletteCount = 0;
    const uint32_t entrySize = h.core ? 3 : 4;
    if (h.bitCount <= 8) {
        const uint32_t full = 1u << h.bitCount;
        if (h.colorsUsed > full) return BmpStatus::BadFormat;
        paletteCount = h.colorsUsed ? h.colorsUsed : full;
        if (tableAt + uint64_t(paletteCount) * entrySize > pixelOffset) return BmpStatus::BadFormat;
    }
    if (pixelOffset < tableAt || pixelOffset > size) return BmpStatus::BadFormat;

    // Rows are padded to four bytes; the last row may lack its padding.
    const uint64_t rowBytes = (static_cast<uint64_t>(h.width) * h.bitCount + 7) / 8;
    const uint64_t stride = (rowBytes + 3) / 4 * 4;
    if (pixelOffset + stride * static_cast<uint64_t>(rows - 1) + rowBytes > size)
        return BmpStatus::BadFormat;

    const uint8_t* palette = data + tableAt;
    const uint8_t* pixels = data + pixelOffset;
    RgbImage image;
    image.width = static_cast<int>(h.width);
    image.height = static_cast<int>(rows);
    image.rgb.resize(static_cast<size_t>(h.width) * static_cast<size_t>(rows) * 3);
    for (int y = 0; y < image.height; ++y) {
        const size_t fileRow = topDown ? static_cast<size_t>(y) : static_cast<size_t>(rows - 1 - y);
        const uint8_t* row = pixels + fileRow * stride;
        for (int x = 0; x < image.width; ++x) {
            uint8_t* px = image.pixel(x, y);
            if (h.bitCount <= 8) {
                const unsigned bitPos = static_cast<unsigned>(x) * h.bitCount;
                const unsigned shift = 8 - h.bitCount - bitPos % 8;
                const unsigned index = (row[bitPos / 8] >> shift) & ((1u << h.bitCount) - 1);
                if (index < paletteCount) {  // an index past a short palette stays black
                    const uint8_t* entry = palette + index * entrySize;
                    px[0] = entry[2];
                    px[1] = entry[1];
                    px[2] = entry[0];
                } else {
                    px[0] = px[1] = px[2] = 0;
                }
            } else if (h.bitCount == 24) {
                const uint8_t* p = row + static_cast<size_t>(x) * 3;
                px[0] = p[2];
                px[1] = p[1];
                px[2] = p[0];
            } else {
                const uint8_t* p = row + static_cast<size_t>(x) * (h.bitCount / 8);
                const uint32_t v = h.bitCount == 16 ? u16(p) : u32(p);
                px[0] = red.value(v);
                px[1] = green.value(v);
                px[2] = blue.value(v);
            }
        }
    }
    out = std::move(image);
    return BmpStatus::Ok;
}

BmpResult bmpStatusResult(BmpStatus status) {
    switch (status) {
    case BmpStatus::Ok: return {0, 0};
    case BmpStatus::NotBmp:
    case BmpStatus::TooShort: return {106, 0};
    case BmpStatus::TooBig: return {114, 206};
    case BmpStatus::BadFormat: break;
    }
    return {114, 207};
}

}  // namespace escpos
