// Connects the translator's inline barcode (ESC|#R) to the barcode builder.
// Without the builder in the library the inline barcode is rejected as a bad
// code is (the translation answers 106); with it, the printer object passes
// InlineBarcodeBuilderFor(its barcode settings) to the translator.
#pragma once

#include "output/translator.h"

#if __has_include("output/barcode.h")
#include "output/barcode.h"
#define ESCPOS_HAVE_BARCODE_BUILDER 1

namespace escpos {

// The bytes of the inline form of the barcode, or empty when it is refused.
InlineBarcodeBuilder InlineBarcodeBuilderFor(const BarcodeSettings& settings);

}  // namespace escpos
#endif
