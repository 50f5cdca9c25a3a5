// Fuzz target over the BMP reader and the picture paths. The input is a file (after a few
// bytes that choose the printer and the call): the reader must answer with a status; a file it
// accepts goes through every picture path, and the direct path from the file to dots must give
// the same commands as the path through the colour picture.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "output/bitmap_print.h"
#include "output/bitmap_store.h"
#include "output/bmp_decoder.h"

using namespace escpos;

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// Pictures scaled past this many dots are valid but only repeat the same loops at length:
// they are planned (and refused when too big) but not built, so that the fuzzer keeps its pace.
constexpr int64_t kDotBudget = int64_t(1) << 14;

bool WithinBudget(const PicturePlan& plan) {
  return plan.outcome.result != 0 || int64_t(plan.destW) * plan.destH <= kDotBudget;
}

bool SameCommands(const ImageCommands& a, const ImageCommands& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].bytes != b[i].bytes || a[i].noOutputId != b[i].noOutputId) return false;
  return true;
}

// Every submission holds whole commands: a raster image's size fields describe its bytes.
void RequireFramedRaster(const ImageCommands& commands) {
  for (const ImageCommand& c : commands) {
    const std::vector<uint8_t>& b = c.bytes;
    if (b.size() < 8 || b[0] != 0x1D || b[1] != 0x76) continue;
    const size_t width = b[4] + 256u * b[5];
    const size_t rows = b[6] + 256u * b[7];
    Require(b.size() == 8 + width * rows);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider in(bytes, size);
  BitmapPrinter printer;
  printer.lineWidthDots = in.ConsumeIntegralInRange<long>(0, 640);
  printer.thermal = in.ConsumeBool();
  printer.letterQuality = in.ConsumeBool();
  printer.mapMode = in.ConsumeIntegralInRange<long>(0, 5);
  // Widths up to a little past the line: larger ones are refused before any pixel is read.
  const long width = in.ConsumeBool() ? kPictureOwnSize : in.ConsumeIntegralInRange<long>(-3, 800);
  const long alignment = in.ConsumeIntegralInRange<long>(-4, 0);
  const long slot = in.ConsumeIntegralInRange<long>(0, 21);
  const long logoModel = in.ConsumeIntegralInRange<long>(0, 1);
  // The file in a buffer of exactly its size, so that a read past its end is caught.
  const std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();

  RgbImage image;
  MonoImage dots;
  const BmpStatus status = DecodeBmp(file.data(), file.size(), image);
  Require(DecodeBmpDots(file.data(), file.size(), dots) == status);
  if (status != BmpStatus::Ok) {
    Require(image.width == 0 && image.rgb.empty() && dots.width == 0 && dots.bits.empty());
    const BmpResult r = BmpStatusResult(status);
    Require(r.result == 106 || r.result == 114);
    return 0;
  }
  Require(image.width > 0 && image.height > 0 && image.width <= kMaxImageDimension &&
          image.height <= kMaxImageDimension);
  Require(image.rgb.size() == static_cast<size_t>(image.width) * image.height * 3);
  Require(dots.width == image.width && dots.height == image.height);
  Require(dots.bits == ScaleToMono(image, image.width, image.height, DotRule::NotWhite).bits);

  if (!WithinBudget(PlanBmpPrint(image.width, image.height, width, printer)) ||
      !WithinBudget(PlanDecodedPrint(image.width, image.height, width, printer)) ||
      !WithinBudget(PlanMemoryPrint(image.width, image.height, width, printer)))
    return 0;

  ImageCommands fromDots, fromColour;
  const PictureOutcome a = BuildBmpPrint(dots, width, alignment, printer, fromDots);
  const PictureOutcome b = BuildBmpPrint(image, width, alignment, printer, fromColour);
  Require(a.result == b.result && a.extended == b.extended);
  Require(SameCommands(fromDots, fromColour));
  RequireFramedRaster(fromDots);

  const StoredPicture storedDots = BuildBmpStore(dots, slot, width, printer, logoModel);
  const StoredPicture storedColour = BuildBmpStore(image, slot, width, printer, logoModel);
  Require(storedDots.outcome.result == storedColour.outcome.result &&
          storedDots.command == storedColour.command &&
          storedDots.bitmapMode == storedColour.bitmapMode);

  // The same pixels as a picture of another format and from memory.
  ImageCommands decoded, memory;
  const PictureOutcome c = BuildDecodedPrint(image, width, alignment, printer, decoded);
  Require(c.result == 0 || c.result == 106 || c.result == 114);
  RequireFramedRaster(decoded);
  const PictureOutcome d = BuildMemoryPrint(image, width, alignment, printer, memory);
  Require(d.result == 0 || d.result == 106 || d.result == 114);
  RequireFramedRaster(memory);
  const StoredPicture stored = BuildDecodedStore(image, slot, width, printer, logoModel);
  Require(stored.outcome.result == 0 || stored.outcome.result == 106 ||
          stored.outcome.result == 114);
  return 0;
}
