/*
 * Builds the pictures and the expected printer bytes for the graphics tests. Both BMP builders
 * share one header builder and write their pixel bytes after it. Png turns the same '#'-rows into
 * pixels and has them encoded as PNG. Received polls the simulator until enough command bytes have
 * arrived, and three helpers turn bytes into hex, nibble or decimal text.
 */
#include "tests/printer-graphics/graphics_fixtures.h"

#include <windows.h>

#include <cstdio>

#include "tests/output-barcode/hex.h"
#include "tests/picture/picture_fixtures.h"
#include "tests/support/sim_e2e.h"

namespace graphics_test {

namespace {

// Stores the low byte first, the order the BMP header fields use.
void Put16(Bytes& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(Bytes& v, size_t at, uint32_t x) {
  Put16(v, at, x & 0xFFFF);
  Put16(v, at + 2, x >> 16);
}

// File header and a 40-byte info header for a bottom-up picture.
Bytes BmpHeaders(int width, int height, int bitCount, uint32_t paletteEntries,
                 uint32_t pixelBytes) {
  // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
  // palette entry, so 2 entries give offset 62. Header fields not set below stay zero.
  const uint32_t offset = 14 + 40 + 4 * paletteEntries;
  Bytes out(offset, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, offset + pixelBytes);
  Put32(out, 10, offset);
  Put32(out, 14, 40);
  Put32(out, 18, static_cast<uint32_t>(width));
  Put32(out, 22, static_cast<uint32_t>(height));
  Put16(out, 26, 1);
  Put16(out, 28, static_cast<uint32_t>(bitCount));
  Put32(out, 46, paletteEntries);
  return out;
}

}  // namespace

Bytes Hex(const char* text) { return hexBytes(text); }

std::string HexText(const Bytes& bytes) { return hexText(bytes); }

Bytes Bmp24(const std::vector<std::string>& rows) {
  const int height = static_cast<int>(rows.size());
  const int width = static_cast<int>(rows[0].size());
  // Each row is padded to a multiple of 4 bytes, so width 5 gives 15 bytes and a stride of 16.
  const int stride = (width * 3 + 3) & ~3;
  Bytes out = BmpHeaders(width, height, 24, 0, static_cast<uint32_t>(stride * height));
  // The picture is stored bottom-up, so the last string is written first.
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(static_cast<size_t>(stride), 0);
    for (int x = 0; x < width; ++x) {
      const uint8_t v = rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? 0 : 255;
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

Bytes Bmp1Black(int width, int height) {
  // One bit per pixel, with rows padded to 4 bytes: width 33 gives a stride of 8. The zeroed pixel
  // bytes all select palette entry 0.
  const int stride = ((width + 31) / 32) * 4;
  Bytes out = BmpHeaders(width, height, 1, 2, static_cast<uint32_t>(stride * height));
  // Palette: entry 0 black, entry 1 white; every pixel takes entry 0.
  const size_t palette = 14 + 40;
  out[palette + 4] = out[palette + 5] = out[palette + 6] = 255;
  out.resize(out.size() + static_cast<size_t>(stride) * height, 0);
  return out;
}

Bytes Png(const std::vector<std::string>& rows) {
  Pixels pixels;
  pixels.height = static_cast<int>(rows.size());
  pixels.width = static_cast<int>(rows[0].size());
  for (const std::string& row : rows)
    for (char c : row) pixels.argb.push_back(c == '#' ? 0xFF000000u : 0xFFFFFFFFu);
  return EncodePicture(pixels, L"image/png");
}

Bytes Received(escpos::sim::SimControl& sim, size_t atLeast) {
  Bytes out;
  // Polls up to 100 times, 50 ms apart, for about 5 s. On timeout it returns what arrived, which
  // may be fewer than atLeast bytes.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string bytes = testco::ReceivedCommandBytes(sim, [](const std::string& name) {
      return name.compare(0, 4, "DLE ") == 0 || name == "GS a" || testco::IsIdleProbe(name);
    });
    out.assign(bytes.begin(), bytes.end());
    if (out.size() >= atLeast) break;
    Sleep(50);
  }
  return out;
}

std::string NibbleText(const Bytes& bytes) {
  std::string s;
  for (uint8_t b : bytes) {
    // Each nibble becomes '0' plus its value, so values above 9 give ':' to '?'. For example, 0x3A
    // gives "3:".
    s += static_cast<char>('0' + (b >> 4));
    s += static_cast<char>('0' + (b & 0x0F));
  }
  return s;
}

std::string DecimalText(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (uint8_t v : bytes) {
    // Writes three zero-padded digits per byte, so 7 gives "007". The 4-byte buffer holds the
    // digits and the terminator.
    std::snprintf(b, sizeof b, "%03u", static_cast<unsigned>(v));
    s += b;
  }
  return s;
}

}  // namespace graphics_test
