// GS w module width of one-dimensional symbols, chosen from the width the caller asks for.
#include <cctype>

#include "output/barcode_builders.h"

namespace escpos {

namespace {

// Symbol width in dots per counted character, for module widths 2..6; `exact` marks the
// products that are whole numbers already and are not rounded.
struct FitTable {
  double factor[5];
  bool exact[5];
  int fallback;
};

const FitTable kCode39 = {
    {30.118, 46.545, 64, 85.333, 102.4}, {false, false, true, false, false}, 2};
const FitTable kItf = {{18.286, 28.444, 36.571, 51.2, 64}, {false, false, false, false, true}, 1};
const FitTable kCodabar = {
    {23.273, 36.571, 46.545, 56.889, 73.143}, {false, false, false, false, false}, 1};
const FitTable kCode93 = {
    {21.333, 34.133, 46.545, 64, 85.333}, {false, false, false, true, false}, 2};
const FitTable kCode128 = {{25.6, 42.667, 64, 85.333, 128}, {false, false, true, false, true}, 1};

// The widest module whose symbol fits, found as the smallest leftover space.
int BestFit(const FitTable& table, long count, long widthDots, int fallback) {
  long bestRemainder = 9999;
  int chosen = 0;
  for (int n = 2; n <= 6; ++n) {
    const double product = static_cast<double>(count) * table.factor[n - 2];
    const long symbolWidth =
        table.exact[n - 2] ? static_cast<long>(product) : static_cast<long>(product + 0.5);
    if (symbolWidth <= widthDots && widthDots - symbolWidth < bestRemainder) {
      bestRemainder = widthDots - symbolWidth;
      chosen = n;
    }
  }
  return chosen ? chosen : fallback;
}

bool AllDigits(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isdigit(c)) return false;
  return true;
}

}  // namespace

int ChooseModuleWidth(BarcodeKind kind, const std::string& data, const std::string& prefixed,
                      long w, BarcodeEntry entry, int narrowFallback) {
  const long k = static_cast<long>(data.size());
  switch (kind.code) {
    case kCodeUpcA:
    case kCodeEan13: return w < 285 ? 2 : w < 380 ? 3 : w < 475 ? 4 : 5;
    case kCodeUpcE: return w <= 66 ? 2 : w <= 154 ? 3 : w <= 205 ? 4 : w <= 256 ? 5 : 6;
    case kCodeEan8: return w < 201 ? 2 : w < 268 ? 3 : w < 335 ? 4 : w < 402 ? 5 : 6;
    case kCodeCode39: {
      // The inline escape fits Code 39 against twice the width.
      const bool doubled =
          entry == BarcodeEntry::InlineEscape && w < 0x3FFFFFFFL && w > -0x3FFFFFFFL;
      const long target = doubled ? 2 * w : w;
      return BestFit(kCode39, k + 2, target, narrowFallback);
    }
    case kCodeItf: return BestFit(kItf, k, w, kItf.fallback);
    case kCodeCodabar: return BestFit(kCodabar, k, w, kCodabar.fallback);
    case kCodeCode93: return BestFit(kCode93, k + 2, w, narrowFallback);
    case kCodeCode128: {
      const long length = static_cast<long>(prefixed.size());
      if (kind.parsed) return BestFit(kCode128, length / 2 - 1, w, 2);
      return BestFit(kCode128, AllDigits(data) ? length / 2 : length, w, kCode128.fallback);
    }
    default: return 2;
  }
}

}  // namespace escpos
