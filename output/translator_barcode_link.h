// Connects the translator's inline barcode (ESC|#R) to the barcode builder: the printer
// object passes InlineBarcodeBuilderFor(its barcode settings) to the translator.
#pragma once

#include "output/barcode.h"
#include "output/translator.h"

namespace escpos {

// The bytes of the inline form of the barcode, or empty when it is refused.
InlineBarcodeBuilder InlineBarcodeBuilderFor(const BarcodeSettings& settings);

}  // namespace escpos
