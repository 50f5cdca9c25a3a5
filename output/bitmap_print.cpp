/*
 * Plans the printed size of a picture, then builds the submissions for three print paths: BMP
 * files, decoded pictures and memory pictures. Each Plan function checks the inputs and the line
 * width, computes the size in dots, and fails with 106, or with 114/206 when PictureFits rejects
 * the size. Each Build function runs its plan, returns the outcome unchanged on failure, scales
 * the picture to dots, and appends a prefix followed by image commands to `out`. A zero result
 * means commands were appended.
 */
#include "output/bitmap_print.h"

#include <algorithm>
#include <cstdint>

#include "output/map_mode_units.h"

namespace escpos {

namespace {

constexpr long kIllegal = 106;
constexpr long kExtended = 114;
constexpr long kTooBig = 206;

// Impact rows are halved and rounded up: 5 rows become 3.
int HalfRounded(int64_t rows) { return static_cast<int>((rows + 1) / 2); }

// Any width below 8, including 0, counts as one group; 17 dots make 3 groups.
int GroupsOf8(int64_t dots) { return dots < 8 ? 1 : static_cast<int>((dots + 7) / 8); }

std::vector<uint8_t> PrintPrefix(long alignment) {
  auto bytes = JustificationBytes(alignment);
  bytes.insert(bytes.end(), {0x1B, 0x33, 0x10});  // line spacing 16 dots between bands
  return bytes;
}

}  // namespace

bool PictureFits(int64_t destW, int64_t destH) {
  // The product is taken in 64 bits, so it cannot overflow before the comparison.
  return destW <= kMaxPictureColumns && destH <= kMaxPictureRows &&
         destW * destH <= kMaxPictureDots;
}

long PictureLineWidthDots(long recLineWidth, long mapMode, long printerDots) {
  const long dots = MapModeToDots(recLineWidth, mapMode);
  // The result is clamped to [0, printerDots]. A negative conversion becomes 0, which the planners
  // then refuse with 106.
  return std::max(0L, std::min(dots, printerDots));
}

PicturePlan PlanBmpPrint(int w, int h, long width, const BitmapPrinter& printer) {
  PicturePlan plan;
  const int64_t lineWidth = printer.lineWidthDots;
  if (w <= 0 || h <= 0 || lineWidth <= 0 || (width != kPictureOwnSize && width <= 0)) {
    plan.outcome.result = kIllegal;
    return plan;
  }
  int64_t destW = w;
  // Impact printers print the picture at half its height.
  int64_t destH = printer.thermal ? h : HalfRounded(h);
  if (width == kPictureOwnSize) {
    // For example, on a 512-dot thermal line a 200 x 100 picture is printed at 400 x 200.
    if (w <= lineWidth / 2 && !printer.letterQuality && printer.thermal) {
      destW = 2 * static_cast<int64_t>(w);
      destH = 2 * static_cast<int64_t>(h);
    }
  } else if (width != w) {
    if (MapModeToDots(width, printer.mapMode) > lineWidth) {
      plan.outcome.result = kIllegal;
      return plan;
    }
    // Impact printers convert one unit less than Width. The height follows the same scale d / w
    // and is halved on impact printers. On a thermal printer with d = 300, a 200 x 100 picture
    // becomes 300 x 150.
    const double d = MapModeToDotsExact(printer.thermal ? width : width - 1, printer.mapMode);
    destW = TruncateDots(d + 0.5);
    const double scaledH = static_cast<double>(h) * d / w;
    destH = TruncateDots(printer.thermal ? scaledH + 0.5 : scaledH * 0.5 + 0.5);
  } else if (w > lineWidth) {
    plan.outcome.result = kIllegal;
    return plan;
  }
  // This catches an own-size picture wider than the line, or a doubled or rounded width that ends
  // up past it. For example, 800 x 400 on a 512-dot line becomes 512 x 256.
  if (destW > lineWidth) {  // keep the shape while fitting the paper
    destH = destH * lineWidth / destW;
    destW = lineWidth;
  }
  if (destW < 1) {
    plan.outcome.result = kIllegal;
    return plan;
  }
  destH = std::max<int64_t>(destH, 1);
  if (!PictureFits(destW, destH)) {
    plan.outcome = {kExtended, kTooBig};
    return plan;
  }
  plan.destW = static_cast<int>(destW);
  plan.destH = static_cast<int>(destH);
  return plan;
}

PictureOutcome BuildBmpPrint(const RgbImage& image, long width, long alignment,
                             const BitmapPrinter& printer, ImageCommands& out) {
  const PicturePlan plan = PlanBmpPrint(image.width, image.height, width, printer);
  if (plan.outcome.result != 0) return plan.outcome;
  // The first plan only rejects bad input before any pixels are converted. The overload plans
  // again and scales the dots, which gives the same result as scaling the pixels.
  return BuildBmpPrint(ScaleToMono(image, image.width, image.height, DotRule::NotWhite), width,
                       alignment, printer, out);
}

PictureOutcome BuildBmpPrint(const MonoImage& dots, long width, long alignment,
                             const BitmapPrinter& printer, ImageCommands& out) {
  const PicturePlan plan = PlanBmpPrint(dots.width, dots.height, width, printer);
  if (plan.outcome.result != 0) return plan.outcome;
  const MonoImage mono = ScaleDots(dots, plan.destW, plan.destH);
  out.push_back({PrintPrefix(alignment), true});
  if (printer.thermal) AppendRaster(mono, out);
  else AppendImpactBands(mono, mono.width, out);
  return {};
}

namespace {

// Requested width, and the height base over its divisor, of decoded and memory pictures.
PicturePlan PlanGroups(int w, int h, long width, const BitmapPrinter& printer, bool& reduced) {
  PicturePlan plan;
  const int64_t lineWidth = printer.lineWidthDots;
  reduced = false;
  // The same checks as PlanBmpPrint: an empty picture, an empty line, or an explicit Width that is
  // not positive gives 106.
  if (w <= 0 || h <= 0 || lineWidth <= 0 || (width != kPictureOwnSize && width <= 0)) {
    plan.outcome.result = kIllegal;
    return plan;
  }
  int64_t requested = width == kPictureOwnSize ? w : width;
  int64_t base = h;
  int64_t divisor = w;
  // A width wider than the line is clamped to it, and the height is rescaled to keep the shape.
  // For example, 800 x 400 on a 512-dot line gives base 256 over divisor 512.
  if (requested > lineWidth) {
    requested = lineWidth;
    base = lineWidth * h / w;
    divisor = lineWidth;
    reduced = true;
  }
  // The width is rounded up to whole groups of 8, and the height follows the rounded width. For
  // example, 300 x 150 at its own size gives x = 38, destW = 304 and destH = 304 * 150 / 300 =
  // 152.
  plan.x = GroupsOf8(requested);
  const int64_t destW = 8 * static_cast<int64_t>(plan.x);
  int64_t destH = std::max<int64_t>(destW * base / divisor, 1);
  if (!printer.thermal) destH = HalfRounded(destH);  // impact dots are twice as tall
  if (!PictureFits(destW, destH)) {
    plan.outcome = {kExtended, kTooBig};
    return plan;
  }
  plan.destW = static_cast<int>(destW);
  plan.destH = static_cast<int>(destH);
  // y is counted after the impact halving, so it matches the rows actually printed.
  plan.y = GroupsOf8(destH);
  return plan;
}

}  // namespace

PicturePlan PlanDecodedPrint(int w, int h, long width, const BitmapPrinter& printer) {
  bool reduced = false;
  PicturePlan plan = PlanGroups(w, h, width, printer, reduced);
  if (plan.outcome.result != 0) return plan;
  // Printed at quadruple size only when asked for by Width -11 and it still fits the paper;
  // an explicit Width is the width the application gets.
  plan.quadruple = width == kPictureOwnSize && !printer.letterQuality && !reduced &&
                   2 * static_cast<int64_t>(plan.destW) <= printer.lineWidthDots;
  return plan;
}

PictureOutcome BuildDecodedPrint(const RgbImage& image, long width, long alignment,
                                 const BitmapPrinter& printer, ImageCommands& out) {
  const PicturePlan plan = PlanDecodedPrint(image.width, image.height, width, printer);
  if (plan.outcome.result != 0) return plan.outcome;
  const MonoImage mono = ScaleToMono(image, plan.destW, plan.destH, DotRule::Dark);
  if (!printer.thermal) {
    out.push_back({PrintPrefix(alignment), true});
    // Bands use the rounded destW, so padding columns are sent blank.
    AppendImpactBands(mono, plan.destW, out);
    return {};
  }
  // GS * downloads the picture. GS / then prints it with m '3' when plan.quadruple is set and '0'
  // otherwise, and ESC a '0' returns the justification to left.
  if (DownloadedBitImageFits(plan.x, plan.y)) {
    out.push_back({DownloadedBitImageCommand(mono, plan.x, plan.y), false});
    auto print = JustificationBytes(alignment);
    print.insert(print.end(), {0x1D, 0x2F, static_cast<uint8_t>(plan.quadruple ? 0x33 : 0x30), 0x1B,
                               0x61, 0x30});
    out.push_back({print, false});
    return {};
  }
  out.push_back({JustificationBytes(alignment), true});  // a prefix, like the others
  AppendRaster(mono, out);
  return {};
}

PicturePlan PlanMemoryPrint(int w, int h, long width, const BitmapPrinter& printer) {
  bool reduced = false;
  return PlanGroups(w, h, width, printer, reduced);
}

PictureOutcome BuildMemoryPrint(const RgbImage& image, long width, long alignment,
                                const BitmapPrinter& printer, ImageCommands& out) {
  const PicturePlan plan = PlanMemoryPrint(image.width, image.height, width, printer);
  if (plan.outcome.result != 0) return plan.outcome;
  const MonoImage mono = ScaleToMono(image, plan.destW, plan.destH, DotRule::Dark);
  // No ESC @ in front: it would reset the code page and drop unprinted data.
  out.push_back({JustificationBytes(alignment), false});
  if (printer.thermal) AppendRaster(mono, out);
  else AppendImpactBands(mono, plan.destW, out);
  return {};
}

}  // namespace escpos
