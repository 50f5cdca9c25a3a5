#pragma once
// Printer commands that carry a one-bit picture.
#include <cstdint>
#include <vector>

#include "output/bitmap_mono.h"

namespace escpos {

// One call of the output routine with picture commands. `noOutputId` asks it not to count this
// submission as an output of its own (the prefix and the bands of the impact path).
struct ImageCommand {
  std::vector<uint8_t> bytes;
  bool noOutputId = false;
};
using ImageCommands = std::vector<ImageCommand>;

// A raster image of at most this many bytes goes as one command; a taller one is cut into
// several complete commands of at most kRasterBandBytes each, so that no submission ever
// ends inside a command.
constexpr size_t kRasterSingleBytes = 32768;
constexpr size_t kRasterBandBytes = 4096;

// GS v 0 m=0 xL xH yL yH, rows [firstRow, firstRow + rows) of the picture.
std::vector<uint8_t> RasterCommand(const MonoImage& mono, int firstRow, int rows);

// The picture as raster images, each complete command one submission.
void AppendRaster(const MonoImage& mono, ImageCommands& out);

// Impact printers: per band of 8 rows, ESC * 1 nL nH with one byte per column (bit 7 the
// band's top row), then ESC J 8. `columns` may exceed the picture (blank columns).
void AppendImpactBands(const MonoImage& mono, int columns, ImageCommands& out);

// Column layout of the downloaded bit image and of stored logos: for each of the 8x columns,
// y bytes from the top, bit 7 the topmost dot.
std::vector<uint8_t> ColumnImageBytes(const MonoImage& mono, int x, int y);

// GS * x y <image>: only when x <= 255, y <= 48 and x * y <= 1536.
bool DownloadedBitImageFits(int x, int y);
std::vector<uint8_t> DownloadedBitImageCommand(const MonoImage& mono, int x, int y);

// ESC # LOGO W n xL xH yL yH <image>: the printer's stored logo n.
std::vector<uint8_t> LogoStoreCommand(const MonoImage& mono, int number, int x, int y);

// ESC a n: -1 left, -3 right, anything else centre.
std::vector<uint8_t> JustificationBytes(long alignment);

}  // namespace escpos
