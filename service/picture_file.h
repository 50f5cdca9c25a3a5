// Picture files as SetBitmap and PrintBitmap take them: the whole file in memory, then either
// our own BMP reader (files that begin "BM") or the platform's decoder for every other format.
// Portable, so that the size limits and the refusals are tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace printer_core {

enum class PictureFileStatus {
  Ok,
  CannotOpen,  // missing, unreadable, not a regular file (a device, a pipe), or shorter
               // than a BMP file header (14 bytes)
  TooBig,      // beyond kMaxPictureFileBytes
};

// Largest picture file read: far above any picture that fits the caps of the decoders, far
// below what would strain the caller's process.
constexpr uint64_t kMaxPictureFileBytes = uint64_t(256) * 1024 * 1024;

struct PictureFile {
  PictureFileStatus status = PictureFileStatus::CannotOpen;
  std::vector<uint8_t> bytes;
  bool IsBmp() const { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }
};

// Reads `path` (ANSI) whole, opened for shared reading if it names a regular file. `maxBytes` is
// for tests.
PictureFile ReadPictureFile(const std::string& path, uint64_t maxBytes = kMaxPictureFileBytes);

// OPOS result and extended result of a status that is not Ok: a file that cannot be read is
// 106, one too big 114 with 206.
struct PictureFileResult {
  long result;
  long extended;
};
PictureFileResult PictureFileStatusResult(PictureFileStatus status);

}  // namespace printer_core
