#include "output/bitmap_store.h"

#include <algorithm>
#include <cstring>

#include "output/map_mode_units.h"

namespace escpos {

namespace {

constexpr long kIllegal = 106;

int groupsOf8(int64_t dots) { return dots < 8 ? 1 : static_cast<int>((dots + 7) / 8); }

// The printer's limits on a stored picture, x and y in groups of 8 dots: GS * takes one-byte
// x <= 255 and y <= 48 with x * y <= 1536; stored logos take up to `logoLimit` groups.
bool storeFits(long logoModel, int x, int y, int64_t logoLimit) {
    if (logoModel == kLogoDownloadedImage) return downloadedBitImageFits(x, y);
    return x >= 1 && y >= 1 && static_cast<int64_t>(x) * y <= logoLimit;
}

StoredPicture refused(long result, long extended = 0) {
    StoredPicture stored;
    stored.outcome = {result, extended};
    return stored;
}

bool acceptable(int w, int h, long bitmapNumber, const BitmapPrinter& printer, long logoModel) {
    return printer.thermal && validBitmapNumber(logoModel, bitmapNumber) && w > 0 && h > 0 &&
           printer.lineWidthDots > 0;
}

void finish(StoredPicture& stored, const MonoImage& mono, long bitmapNumber, long logoModel,
            int x, int y, bool quadruple) {
    stored.command = logoModel == kLogoDownloadedImage
                         ? downloadedBitImageCommand(mono, x, y)
                         : logoStoreCommand(mono, static_cast<int>(bitmapNumber), x, y);
    stored.bitmapMode = quadruple ? 0 : 1;
}

}  // namespace

bool validBitmapNumber(long logoModel, long bitmapNumber) {
    const long slots = logoModel == kLogoStored ? 20 : 2;
    return bitmapNumber >= 1 && bitmapNumber <= slots;
}

StoredPicture buildBmpStore(const RgbImage& image, long bitmapNumber, long width,
                            const BitmapPrinter& printer, long logoModel) {
    if (!acceptable(image.width, image.height, bitmapNumber, printer, logoModel))
        return refused(kIllegal);
    return buildBmpStore(scaleToMono(image, image.width, image.height, DotRule::NotWhite),
                         bitmapNumber, width, printer, logoModel);
}

StoredPicture buildBmpStore(const MonoImage& dots, long bitmapNumber, long width,
                            const BitmapPrinter& printer, long logoModel) {
    const int w = dots.width;
    const int h = dots.height;
    if (!acceptable(w, h, bitmapNumber, printer, logoModel)) return refused(kIllegal);
    const int64_t lineWidth = printer.lineWidthDots;
    int64_t destW = w;
    int64_t destH = h;
    bool quadruple = false;
    if (width == kPictureOwnSize) {
        quadruple = w <= lineWidth / 2 && !printer.letterQuality;
    } else if (width != w) {
        const long widthDots = mapModeToDots(width, printer.mapMode);
        if (width <= 0 || widthDots > lineWidth) return refused(kIllegal);
        // Stored at half size (less a dot) and printed at quadruple size, unless the wanted
        // width is under half the line: then stored at full size for normal printing.
        const double v = (width * 0.5 - 1) * mapModeToDotsExact(1, printer.mapMode);
        if (v <= 0) return refused(kIllegal);
        const double factor = widthDots < lineWidth / 2 ? 2.0 : 1.0;
        quadruple = factor == 1.0;
        destW = truncateDots(factor * v + 0.5);
        destH = truncateDots(factor * h * v / w + 0.5);
    } else if (w > lineWidth) {
        return refused(kIllegal);
    }
    destW = std::max<int64_t>(destW, 1);
    destH = std::max<int64_t>(destH, 1);
    const int x = groupsOf8(destW);
    const int y = groupsOf8(destH);
    if (!pictureFits(destW, destH) || !storeFits(logoModel, x, y, 3072)) return refused(114, 206);
    StoredPicture stored;
    const MonoImage mono = scaleDots(dots, static_cast<int>(destW), static_cast<int>(destH));
    finish(stored, mono, bitmapNumber, logoModel, x, y, quadruple);
    return stored;
}

StoredPicture buildDecodedStore(const RgbImage& image, long bitmapNumber, long width,
                                const BitmapPrinter& printer, long logoModel) {
    if (!acceptable(image.width, image.height, bitmapNumber, printer, logoModel))
        return refused(kIllegal);
    const PicturePlan plan = planDecodedPrint(image.width, image.height, width, printer);
    if (plan.outcome.result == kIllegal) return refused(kIllegal);
    if (plan.outcome.result != 0 || !storeFits(logoModel, plan.x, plan.y, 1536)) {
        StoredPicture stored = refused(114, 206);
        static const char kNotice[] = "Image size is too large\n";
        stored.notice.assign(kNotice, kNotice + std::strlen(kNotice));
        return stored;
    }
    StoredPicture stored;
    const MonoImage mono = scaleToMono(image, plan.destW, plan.destH, DotRule::Dark);
    finish(stored, mono, bitmapNumber, logoModel, plan.x, plan.y, plan.quadruple);
    return stored;
}

std::vector<uint8_t> storedPicturePrintCommand(long logoModel, long bitmapNumber, long alignment,
                                               long bitmapMode) {
    std::vector<uint8_t> out = justificationBytes(alignment);
    const uint8_t m = bitmapMode == 1 ? 0x30 : 0x33;
    if (logoModel == kLogoDownloadedImage)
        out.insert(out.end(), {0x1D, 0x2F, m, 0x1B, 0x61, 0x30});
    else
        out.insert(out.end(), {0x1B, 0x23, 'L', 'O', 'G', 'O', 'P',
                               static_cast<uint8_t>(bitmapNumber), m});
    return out;
}

}  // namespace escpos
