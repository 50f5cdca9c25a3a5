#pragma once
// Windows BMP files, read by our own code: every header field is checked before anything is
// allocated or read, so a malformed or hostile file gives a status, never a crash.
#include <cstddef>
#include <cstdint>

#include "output/bitmap_mono.h"
#include "output/image.h"

namespace escpos {

enum class BmpStatus {
  Ok,
  NotBmp,     // no "BM" signature: another decoder's business
  TooShort,   // not even the 14-byte file header
  BadFormat,  // a header field, the palette, the offsets or the pixel data do not hold up
  TooBig,     // dimensions beyond kMaxImageDimension / kMaxImagePixels
};

BmpStatus DecodeBmp(const uint8_t* data, size_t size, RgbImage& out);

// The same file straight to dots at its own size, by the rule of BMP files (every pixel but
// pure white prints): no colour picture is made on the way, and the rows of a 1-bit file go
// through whole bytes at a time. Same statuses as DecodeBmp.
BmpStatus DecodeBmpDots(const uint8_t* data, size_t size, MonoImage& out);

// OPOS result and extended result for a status: the file header that cannot be read is 106;
// a bad bitmap format 114 with 207; a picture too big 114 with 206.
struct BmpResult {
  long result;
  long extended;
};
BmpResult BmpStatusResult(BmpStatus status);

}  // namespace escpos
