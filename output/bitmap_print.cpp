#include "output/bitmap_print.h"

#include <algorithm>
#include <cstdint>

#include "output/map_mode_units.h"

namespace escpos {

namespace {

constexpr long kIllegal = 106;
constexpr long kExtended = 114;
constexpr long kTooBig = 206;

int halfRounded(int64_t rows) { return static_cast<int>((rows + 1) / 2); }

int groupsOf8(int64_t dots) { return dots < 8 ? 1 : static_cast<int>((dots + 7) / 8); }


std::vector<uint8_t> printPrefix(long alignment) {
    auto bytes = justificationBytes(alignment);
    bytes.insert(bytes.end(), {0x1B, 0x33, 0x10});  // line spacing 16 dots between bands
    return bytes;
}

}  // namespace

bool pictureFits(int64_t destW, int64_t destH) {
    return destW <= kMaxPictureColumns && destH <= kMaxPictureRows && destW * destH <= kMaxPictureDots;
}

long pictureLineWidthDots(long recLineWidth, long mapMode, long printerDots) {
    const long dots = mapModeToDots(recLineWidth, mapMode);
    return std::max(0L, std::min(dots, printerDots));
}

PicturePlan planBmpPrint(int w, int h, long width, const BitmapPrinter& printer) {
    PicturePlan plan;
    const int64_t lineWidth = printer.lineWidthDots;
    if (w <= 0 || h <= 0 || lineWidth <= 0 || (width != kPictureOwnSize && width <= 0)) {
        plan.outcome.result = kIllegal;
        return plan;
    }
    int64_t destW = w;
    int64_t destH = printer.thermal ? h : halfRounded(h);
    if (width == kPictureOwnSize) {
        if (w <= lineWidth / 2 && !printer.letterQuality && printer.thermal) {
            destW = 2 * static_cast<int64_t>(w);
            destH = 2 * static_cast<int64_t>(h);
        }
    } else if (width != w) {
        if (mapModeToDots(width, printer.mapMode) > lineWidth) {
            plan.outcome.result = kIllegal;
            return plan;
        }
        const double d = mapModeToDotsExact(printer.thermal ? width : width - 1, printer.mapMode);
        destW = truncateDots(d + 0.5);
        const double scaledH = static_cast<double>(h) * d / w;
        destH = truncateDots(printer.thermal ? scaledH + 0.5 : scaledH * 0.5 + 0.5);
    } else if (w > lineWidth) {
        plan.outcome.result = kIllegal;
        return plan;
    }
    if (destW > lineWidth) {  // keep the shape while fitting the paper
        destH = destH * lineWidth / destW;
        destW = lineWidth;
    }
    if (destW < 1) {
        plan.outcome.result = kIllegal;
        return plan;
    }
    destH = std::max<int64_t>(destH, 1);
    if (!pictureFits(destW, destH)) {
        plan.outcome = {kExtended, kTooBig};
        return plan;
    }
    plan.destW = static_cast<int>(destW);
    plan.destH = static_cast<int>(destH);
    return plan;
}

PictureOutcome buildBmpPrint(const RgbImage& image, long width, long alignment,
                             const BitmapPrinter& printer, ImageCommands& out) {
    const PicturePlan plan = planBmpPrint(image.width, image.height, width, printer);
    if (plan.outcome.result != 0) return plan.outcome;
    return buildBmpPrint(scaleToMono(image, image.width, image.height, DotRule::NotWhite), width,
                         alignment, printer, out);
}

PictureOutcome buildBmpPrint(const MonoImage& dots, long width, long alignment,
                             const BitmapPrinter& printer, ImageCommands& out) {
    const PicturePlan plan = planBmpPrint(dots.width, dots.height, width, printer);
    if (plan.outcome.result != 0) return plan.outcome;
    const MonoImage mono = scaleDots(dots, plan.destW, plan.destH);
    out.push_back({printPrefix(alignment), true});
    if (printer.thermal) appendRaster(mono, out);
    else appendImpactBands(mono, mono.width, out);
    return {};
}

namespace {

// Requested width, and the height base over its divisor, of decoded and memory pictures.
PicturePlan planGroups(int w, int h, long width, const BitmapPrinter& printer, bool& reduced) {
    PicturePlan plan;
    const int64_t lineWidth = printer.lineWidthDots;
    reduced = false;
    if (w <= 0 || h <= 0 || lineWidth <= 0 || (width != kPictureOwnSize && width <= 0)) {
        plan.outcome.result = kIllegal;
        return plan;
    }
    int64_t requested = width == kPictureOwnSize ? w : width;
    int64_t base = h;
    int64_t divisor = w;
    if (requested > lineWidth) {
        requested = lineWidth;
        base = lineWidth * h / w;
        divisor = lineWidth;
        reduced = true;
    }
    plan.x = groupsOf8(requested);
    const int64_t destW = 8 * static_cast<int64_t>(plan.x);
    int64_t destH = std::max<int64_t>(destW * base / divisor, 1);
    if (!printer.thermal) destH = halfRounded(destH);  // impact dots are twice as tall
    if (!pictureFits(destW, destH)) {
        plan.outcome = {kExtended, kTooBig};
        return plan;
    }
    plan.destW = static_cast<int>(destW);
    plan.destH = static_cast<int>(destH);
    plan.y = groupsOf8(destH);
    return plan;
}

}  // namespace

PicturePlan planDecodedPrint(int w, int h, long width, const BitmapPrinter& printer) {
    bool reduced = false;
    PicturePlan plan = planGroups(w, h, width, printer, reduced);
    if (plan.outcome.result != 0) return plan;
    // Printed at quadruple size only when asked for by Width -11 and it still fits the paper;
    // an explicit Width is the width the application gets.
    plan.quadruple = width == kPictureOwnSize && !printer.letterQuality &&
                     !reduced && 2 * static_cast<int64_t>(plan.destW) <= printer.lineWidthDots;
    return plan;
}

PictureOutcome buildDecodedPrint(const RgbImage& image, long width, long alignment,
                                 const BitmapPrinter& printer, ImageCommands& out) {
    const PicturePlan plan = planDecodedPrint(image.width, image.height, width, printer);
    if (plan.outcome.result != 0) return plan.outcome;
    const MonoImage mono = scaleToMono(image, plan.destW, plan.destH, DotRule::Dark);
    if (!printer.thermal) {
        out.push_back({printPrefix(alignment), true});
        appendImpactBands(mono, plan.destW, out);
        return {};
    }
    if (downloadedBitImageFits(plan.x, plan.y)) {
        out.push_back({downloadedBitImageCommand(mono, plan.x, plan.y), false});
        auto print = justificationBytes(alignment);
        print.insert(print.end(), {0x1D, 0x2F, static_cast<uint8_t>(plan.quadruple ? 0x33 : 0x30),
                                   0x1B, 0x61, 0x30});
        out.push_back({print, false});
        return {};
    }
    out.push_back({justificationBytes(alignment), true});  // a prefix, like the others
    appendRaster(mono, out);
    return {};
}

PicturePlan planMemoryPrint(int w, int h, long width, const BitmapPrinter& printer) {
    bool reduced = false;
    return planGroups(w, h, width, printer, reduced);
}

PictureOutcome buildMemoryPrint(const RgbImage& image, long width, long alignment,
                                const BitmapPrinter& printer, ImageCommands& out) {
    const PicturePlan plan = planMemoryPrint(image.width, image.height, width, printer);
    if (plan.outcome.result != 0) return plan.outcome;
    const MonoImage mono = scaleToMono(image, plan.destW, plan.destH, DotRule::Dark);
    // No ESC @ in front: it would reset the code page and drop unprinted data.
    out.push_back({justificationBytes(alignment), false});
    if (printer.thermal) appendRaster(mono, out);
    else appendImpactBands(mono, plan.destW, out);
    return {};
}

}  // namespace escpos
