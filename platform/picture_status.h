#pragma once
// What loading a picture through the platform's decoder gave, and the OPOS codes for it.
#include <cstddef>
#include <cstdint>

#include "output/image.h"

namespace platform {

enum class PictureStatus {
  Ok,
  CannotOpen,  // the file is missing, cannot be opened for shared reading, or reads short
  NoMemory,    // no memory for the bytes or for the stream that carries them to the decoder
  NoDecoder,   // GDI+ did not start
  BadFormat,   // empty, truncated, damaged, or a format the decoder does not read
  TooBig,      // beyond kMaxImageDimension / kMaxImagePixels, or a file beyond kMaxPictureBytes
};

// Largest encoded picture we read: an uncompressed 16-bit-per-channel picture of
// kMaxImagePixels fits; anything larger cannot decode within the caps anyway.
constexpr uint64_t kMaxPictureBytes = uint64_t(256) * 1024 * 1024;

// Whether decoded dimensions are within the caps every decoder keeps. Checked before any pixel
// is read, in 64 bits so that no product wraps.
inline bool PictureSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= escpos::kMaxImageDimension &&
         height <= escpos::kMaxImageDimension &&
         static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= escpos::kMaxImagePixels;
}

// OPOS result and extended result: a file that cannot be read is 106; a picture too big 114
// with 206; anything the decoder cannot make into a picture 111.
struct PictureResult {
  long result;
  long extended;
};

inline PictureResult PictureStatusResult(PictureStatus status) {
  switch (status) {
    case PictureStatus::Ok: return {0, 0};
    case PictureStatus::CannotOpen: return {106, 0};
    case PictureStatus::TooBig: return {114, 206};
    case PictureStatus::NoMemory:
    case PictureStatus::NoDecoder:
    case PictureStatus::BadFormat: break;
  }
  return {111, 0};
}

}  // namespace platform
