/*
 * Builds the command that stores a picture in the printer, either as a GS * downloaded image or as
 * an ESC # LOGO W logo, and the command that prints a stored picture. Storing works only on
 * thermal printers and only with a bitmap number inside the model's slot range; anything else is
 * refused with 106. Sizes are counted in groups of 8 dots and checked against the store's limits,
 * and a picture too large gets 114/206. The StoredPicture carries the command and a bitmapMode: 1
 * prints normally, 0 prints at quadruple size. StoredPicturePrintCommand later turns that mode
 * into the m byte.
 */
#include "output/bitmap_store.h"

#include <algorithm>
#include <cstring>

#include "output/map_mode_units.h"

namespace escpos {

namespace {

constexpr long kIllegal = 106;

int GroupsOf8(int64_t dots) { return dots < 8 ? 1 : static_cast<int>((dots + 7) / 8); }

// The printer's limits on a stored picture, x and y in groups of 8 dots: GS * takes one-byte
// x <= 255 and y <= 48 with x * y <= 1536; stored logos take up to `logoLimit` groups.
bool StoreFits(long logoModel, int x, int y, int64_t logoLimit) {
  // Downloaded images keep the GS * limits. Logos are limited only by their total group count.
  if (logoModel == kLogoDownloadedImage) return DownloadedBitImageFits(x, y);
  return x >= 1 && y >= 1 && static_cast<int64_t>(x) * y <= logoLimit;
}

StoredPicture Refused(long result, long extended = 0) {
  StoredPicture stored;
  stored.outcome = {result, extended};
  return stored;
}

bool Acceptable(int w, int h, long bitmapNumber, const BitmapPrinter& printer, long logoModel) {
  // An impact printer is always refused here, whatever the picture is.
  return printer.thermal && ValidBitmapNumber(logoModel, bitmapNumber) && w > 0 && h > 0 &&
         printer.lineWidthDots > 0;
}

void Finish(StoredPicture& stored, const MonoImage& mono, long bitmapNumber, long logoModel, int x,
            int y, bool quadruple) {
  stored.command = logoModel == kLogoDownloadedImage
                       ? DownloadedBitImageCommand(mono, x, y)
                       : LogoStoreCommand(mono, static_cast<int>(bitmapNumber), x, y);
  stored.bitmapMode = quadruple ? 0 : 1;
}

}  // namespace

bool ValidBitmapNumber(long logoModel, long bitmapNumber) {
  // kLogoStored models have slots 1 to 20; every other model has slots 1 and 2.
  const long slots = logoModel == kLogoStored ? 20 : 2;
  return bitmapNumber >= 1 && bitmapNumber <= slots;
}

StoredPicture BuildBmpStore(const RgbImage& image, long bitmapNumber, long width,
                            const BitmapPrinter& printer, long logoModel) {
  if (!Acceptable(image.width, image.height, bitmapNumber, printer, logoModel))
    return Refused(kIllegal);
  return BuildBmpStore(ScaleToMono(image, image.width, image.height, DotRule::NotWhite),
                       bitmapNumber, width, printer, logoModel);
}

StoredPicture BuildBmpStore(const MonoImage& dots, long bitmapNumber, long width,
                            const BitmapPrinter& printer, long logoModel) {
  const int w = dots.width;
  const int h = dots.height;
  if (!Acceptable(w, h, bitmapNumber, printer, logoModel)) return Refused(kIllegal);
  const int64_t lineWidth = printer.lineWidthDots;
  int64_t destW = w;
  int64_t destH = h;
  bool quadruple = false;
  if (width == kPictureOwnSize) {
    // At its own size the picture is stored unscaled. It is printed quadruple only when it fits in
    // half the line and letter quality is off.
    quadruple = w <= lineWidth / 2 && !printer.letterQuality;
  } else if (width != w) {
    const long widthDots = MapModeToDots(width, printer.mapMode);
    if (width <= 0 || widthDots > lineWidth) return Refused(kIllegal);
    // Stored at half size (less a dot) and printed at quadruple size, unless the wanted
    // width is under half the line: then stored at full size for normal printing.
    const double v = (width * 0.5 - 1) * MapModeToDotsExact(1, printer.mapMode);
    if (v <= 0) return Refused(kIllegal);
    const double factor = widthDots < lineWidth / 2 ? 2.0 : 1.0;
    quadruple = factor == 1.0;
    destW = TruncateDots(factor * v + 0.5);
    // The height keeps the picture's h / w ratio at the stored width.
    destH = TruncateDots(factor * h * v / w + 0.5);
  } else if (w > lineWidth) {
    return Refused(kIllegal);
  }
  destW = std::max<int64_t>(destW, 1);
  destH = std::max<int64_t>(destH, 1);
  const int x = GroupsOf8(destW);
  const int y = GroupsOf8(destH);
  // Stored BMP pictures may use up to 3072 groups; decoded pictures below are limited to 1536.
  if (!PictureFits(destW, destH) || !StoreFits(logoModel, x, y, 3072)) return Refused(114, 206);
  StoredPicture stored;
  const MonoImage mono = ScaleDots(dots, static_cast<int>(destW), static_cast<int>(destH));
  Finish(stored, mono, bitmapNumber, logoModel, x, y, quadruple);
  return stored;
}

StoredPicture BuildDecodedStore(const RgbImage& image, long bitmapNumber, long width,
                                const BitmapPrinter& printer, long logoModel) {
  if (!Acceptable(image.width, image.height, bitmapNumber, printer, logoModel))
    return Refused(kIllegal);
  const PicturePlan plan = PlanDecodedPrint(image.width, image.height, width, printer);
  // An illegal plan passes through as 106. Any other plan failure, or a picture over the store's
  // limit, gives 114/206 with a text notice.
  if (plan.outcome.result == kIllegal) return Refused(kIllegal);
  if (plan.outcome.result != 0 || !StoreFits(logoModel, plan.x, plan.y, 1536)) {
    StoredPicture stored = Refused(114, 206);
    static const char kNotice[] = "Image size is too large\n";
    // The notice is copied without its terminating NUL.
    stored.notice.assign(kNotice, kNotice + std::strlen(kNotice));
    return stored;
  }
  StoredPicture stored;
  const MonoImage mono = ScaleToMono(image, plan.destW, plan.destH, DotRule::Dark);
  Finish(stored, mono, bitmapNumber, logoModel, plan.x, plan.y, plan.quadruple);
  return stored;
}

std::vector<uint8_t> StoredPicturePrintCommand(long logoModel, long bitmapNumber, long alignment,
                                               long bitmapMode) {
  std::vector<uint8_t> out = JustificationBytes(alignment);
  // Mode 1 gives m = '0', normal size; any other mode gives '3', quadruple size. After GS /, ESC a
  // '0' returns the justification to left.
  const uint8_t m = bitmapMode == 1 ? 0x30 : 0x33;
  if (logoModel == kLogoDownloadedImage) out.insert(out.end(), {0x1D, 0x2F, m, 0x1B, 0x61, 0x30});
  else
    out.insert(out.end(),
               {0x1B, 0x23, 'L', 'O', 'G', 'O', 'P', static_cast<uint8_t>(bitmapNumber), m});
  return out;
}

}  // namespace escpos
