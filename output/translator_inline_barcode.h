// The parameter block of an inline barcode (ESC|#R): keys s, h, w, a and t
// set Symbology, Height, Width, Alignment and TextPosition; d takes the data
// up to the block's second-to-last character; every e asks for one barcode
// with the values read so far.
#pragma once

#include <cstddef>
#include <vector>

#include "output/translator.h"

namespace escpos {

std::vector<InlineBarcodeRequest> ParseInlineBarcodeBlock(const unsigned char* block,
                                                          std::size_t length);

}  // namespace escpos
