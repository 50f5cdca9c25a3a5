#pragma once
// Pictures stored in the printer (SetBitmap) and the command that prints a stored one.
#include <cstdint>
#include <vector>

#include "output/bitmap_print.h"

namespace escpos {

// The registry's Logo value: the printer's one downloaded bit image (slots 1 and 2, GS *) or
// its stored logos (slots 1 to 20, ESC # LOGO W).
enum LogoModel : long { kLogoDownloadedImage = 0, kLogoStored = 1 };

struct StoredPicture {
  PictureOutcome outcome;
  std::vector<uint8_t> command;  // the store command, one submission, kept in the slot
  long bitmapMode = 1;           // 1 printed at normal size, 0 at quadruple size
  std::vector<uint8_t> notice;   // text for the receipt before a refusal, when not empty
};

// Slot numbers each model has.
bool ValidBitmapNumber(long logoModel, long bitmapNumber);

// A BMP file: stored at half the wanted width and printed at quadruple size when that width
// is at least half the line; a picture too big for the store command gives 114 / 206.
StoredPicture BuildBmpStore(const RgbImage& image, long bitmapNumber, long width,
                            const BitmapPrinter& printer, long logoModel);
// The same from the file's dots at its own size (DecodeBmpDots): what SetBitmap uses.
StoredPicture BuildBmpStore(const MonoImage& dots, long bitmapNumber, long width,
                            const BitmapPrinter& printer, long logoModel);

// Another picture format: sizes as for printing it; too big gives the notice, then 114 / 206.
StoredPicture BuildDecodedStore(const RgbImage& image, long bitmapNumber, long width,
                                const BitmapPrinter& printer, long logoModel);

// What an ESC|nB in print data becomes once the slot's picture is in the printer.
std::vector<uint8_t> StoredPicturePrintCommand(long logoModel, long bitmapNumber, long alignment,
                                               long bitmapMode);

}  // namespace escpos
