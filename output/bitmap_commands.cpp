/*
 * Builds the printer byte sequences for one-bit pictures from a MonoImage: justification, GS v 0
 * raster images cut into bands, ESC * bands for impact printers, and the column-ordered image data
 * that GS * and stored logos share. AppendRaster and AppendImpactBands add entries to an
 * ImageCommands list, one entry per submission. The other builders return a single command for the
 * caller to place. Every builder reads dots through MonoImage, either by whole rows or through
 * dot(), so it never changes the picture.
 */
#include "output/bitmap_commands.h"

#include <algorithm>

namespace escpos {

std::vector<uint8_t> JustificationBytes(long alignment) {
  // The third byte is the ASCII digit form of n: '0' for -1, '2' for -3, and '1' for any other
  // value.
  return {0x1B, 0x61, static_cast<uint8_t>(alignment == -1 ? 0x30 : alignment == -3 ? 0x32 : 0x31)};
}

std::vector<uint8_t> RasterCommand(const MonoImage& mono, int firstRow, int rows) {
  // The xL xH field counts bytes per row, not dots: a 100-dot-wide picture sends 13.
  const unsigned b = static_cast<unsigned>(mono.bytesPerRow);
  const unsigned h = static_cast<unsigned>(rows);
  const uint8_t header[8] = {0x1D,
                             0x76,
                             0x30,
                             0x00,
                             static_cast<uint8_t>(b & 0xFF),
                             static_cast<uint8_t>(b >> 8),
                             static_cast<uint8_t>(h & 0xFF),
                             static_cast<uint8_t>(h >> 8)};
  // Rows lie back to back in `bits` with no gap, so rows [firstRow, firstRow + rows) form one
  // contiguous block; the caller must keep firstRow + rows within the picture's height.
  const size_t imageBytes = static_cast<size_t>(b) * h;
  std::vector<uint8_t> out(sizeof header + imageBytes);
  std::copy(header, header + sizeof header, out.begin());
  std::copy(mono.row(firstRow), mono.row(firstRow) + imageBytes, out.begin() + sizeof header);
  return out;
}

void AppendRaster(const MonoImage& mono, ImageCommands& out) {
  if (mono.height <= 0 || mono.bytesPerRow <= 0) return;
  const size_t b = static_cast<size_t>(mono.bytesPerRow);
  size_t rowsPerCommand = static_cast<size_t>(mono.height);
  // For example, 64 bytes per row and 600 rows give 8 + 38400 > 32768, so each command takes (4096
  // - 8) / 64 = 63 rows: nine commands of 63 rows and a last one of 33. The max with 1 keeps rows
  // wider than a band moving one row per command.
  if (8 + b * rowsPerCommand > kRasterSingleBytes)
    rowsPerCommand = std::max<size_t>(1, (kRasterBandBytes - 8) / b);
  rowsPerCommand = std::min<size_t>(rowsPerCommand, 0xFFFF);  // yL yH
  for (size_t first = 0; first < static_cast<size_t>(mono.height); first += rowsPerCommand) {
    // The last command takes only the rows that remain.
    const size_t rows = std::min(rowsPerCommand, static_cast<size_t>(mono.height) - first);
    out.push_back({RasterCommand(mono, static_cast<int>(first), static_cast<int>(rows)), false});
  }
}

void AppendImpactBands(const MonoImage& mono, int columns, ImageCommands& out) {
  const unsigned n = static_cast<unsigned>(columns);
  // A height that is not a multiple of 8 is padded with blank dots, because dot() returns false
  // outside the picture.
  for (int top = 0; top < mono.height; top += 8) {
    ImageCommand band;
    band.noOutputId = true;
    band.bytes = {0x1B, 0x2A, 0x01, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)};
    band.bytes.reserve(5 + n);
    for (int x = 0; x < columns; ++x) {
      uint8_t column = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (mono.dot(x, top + bit)) column |= static_cast<uint8_t>(0x80 >> bit);
      band.bytes.push_back(column);
    }
    out.push_back(std::move(band));
    // Each band is followed by a paper feed of 8 so that the next band starts directly below it.
    out.push_back({{0x1B, 0x4A, 0x08}, false});
  }
}

std::vector<uint8_t> ColumnImageBytes(const MonoImage& mono, int x, int y) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(8) * x * y);
  // Column-major order: with x = 2 and y = 3, 16 columns of 3 bytes each give 48 bytes. Dots past
  // the picture's edge are 0.
  for (int col = 0; col < 8 * x; ++col) {
    for (int group = 0; group < y; ++group) {
      uint8_t byte = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (mono.dot(col, group * 8 + bit)) byte |= static_cast<uint8_t>(0x80 >> bit);
      out.push_back(byte);
    }
  }
  return out;
}

bool DownloadedBitImageFits(int x, int y) {
  return x >= 1 && y >= 1 && x <= 255 && y <= 48 && x * y <= 1536;
}

std::vector<uint8_t> DownloadedBitImageCommand(const MonoImage& mono, int x, int y) {
  // x and y are counts of 8-dot groups. Each fits in one byte only when DownloadedBitImageFits
  // holds.
  std::vector<uint8_t> out = {0x1D, 0x2A, static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
  const auto image = ColumnImageBytes(mono, x, y);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

std::vector<uint8_t> LogoStoreCommand(const MonoImage& mono, int number, int x, int y) {
  // x and y are sent little-endian as two bytes each. They count groups of 8 dots, as in
  // ColumnImageBytes.
  std::vector<uint8_t> out = {0x1B,
                              0x23,
                              'L',
                              'O',
                              'G',
                              'O',
                              'W',
                              static_cast<uint8_t>(number),
                              static_cast<uint8_t>(x & 0xFF),
                              static_cast<uint8_t>((x >> 8) & 0xFF),
                              static_cast<uint8_t>(y & 0xFF),
                              static_cast<uint8_t>((y >> 8) & 0xFF)};
  const auto image = ColumnImageBytes(mono, x, y);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace escpos
