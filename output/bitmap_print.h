#pragma once
// Pictures printed on the receipt: sizes from Width, the line width and the printer type, then
// the commands, as a list of submissions for the output routine (stop at the first failure).
//
// The picture enters already decoded (RgbImage), whether from our BMP reader or from the
// platform's decoder, so every source shares the scaling, thresholding and command building.
#include <cstdint>

#include "output/bitmap_commands.h"
#include "output/image.h"

namespace escpos {

// Printer values the picture paths read.
struct BitmapPrinter {
  // RecLineWidth in dots, held by the caller to the printer's real dot width (396 on impact
  // printers): all sizes and limits here are in dots.
  long lineWidthDots = 512;
  bool thermal = true;
  bool letterQuality = false;  // RecLetterQuality: small pictures are not enlarged
  long mapMode = 1;            // unit of an explicit Width of a BMP file
};

// RecLineWidth (held in MapMode units) as the dot width the picture paths take: converted,
// and never wider than the printer's own line of `printerDots` dots.
long PictureLineWidthDots(long recLineWidth, long mapMode, long printerDots);

constexpr long kPictureOwnSize = -11;  // Width -11: the picture's own size

struct PictureOutcome {
  long result = 0;    // 0, 106, or 114 with `extended`
  long extended = 0;  // 206 when the picture is too big
};

// Where a picture ends up, in dots.
struct PicturePlan {
  PictureOutcome outcome;
  int destW = 0;
  int destH = 0;
  int x = 0;               // groups of 8 dots across (decoded pictures, stored images)
  int y = 0;               // groups of 8 dots down
  bool quadruple = false;  // printed by the printer at twice the width and height
};

// Largest picture after scaling; beyond it the result is 114 / 206. Rows and columns stay
// within the 16-bit fields of the raster and band commands.
constexpr int kMaxPictureRows = 65535;
constexpr int kMaxPictureColumns = 65535;
constexpr int64_t kMaxPictureDots = int64_t(64) * 1024 * 1024;

// Whether a scaled picture stays within those limits.
bool PictureFits(int64_t destW, int64_t destH);

// PrintBitmap of a BMP file: the picture is scaled here (doubled when small and letter quality
// is off), no pixel but pure white prints; thermal printers get raster images, impact ones
// bands of 8 dots at half height. ImageCommands: the prefix (ESC a, ESC 3 16), then the image.
PicturePlan PlanBmpPrint(int w, int h, long width, const BitmapPrinter& printer);
PictureOutcome BuildBmpPrint(const RgbImage& image, long width, long alignment,
                             const BitmapPrinter& printer, ImageCommands& out);
// The same from the file's dots at its own size (DecodeBmpDots): what PrintBitmap uses.
PictureOutcome BuildBmpPrint(const MonoImage& dots, long width, long alignment,
                             const BitmapPrinter& printer, ImageCommands& out);

// PrintBitmap of another picture format, decoded by the platform: widths in groups of 8 dots,
// pixels print by brightness; thermal printers get GS * and GS / when it fits, else raster.
PicturePlan PlanDecodedPrint(int w, int h, long width, const BitmapPrinter& printer);
PictureOutcome BuildDecodedPrint(const RgbImage& image, long width, long alignment,
                                 const BitmapPrinter& printer, ImageCommands& out);

// PrintMemoryBitmap: sizes as for decoded pictures, no enlargement; ESC a, then raster images
// on thermal printers, ESC * bands on impact printers (which have no raster command).
PicturePlan PlanMemoryPrint(int w, int h, long width, const BitmapPrinter& printer);
PictureOutcome BuildMemoryPrint(const RgbImage& image, long width, long alignment,
                                const BitmapPrinter& printer, ImageCommands& out);

}  // namespace escpos
