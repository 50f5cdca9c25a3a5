// The output stage's expansion of ESC|nB (print a picture set by SetBitmap)
// in a job's bytes, just before they are written. The translator leaves these
// escapes in the data while a picture is stored; here each becomes the
// printer's command for its slot, after the slot's store command has been
// written when the printer does not hold the picture yet.
//
// Lengths are explicit from end to end: the search and the copy cover every
// byte of the job, 00 included, and nothing after a 00 is dropped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace escpos {

constexpr int kBitmapSlotCount = 20;

// An expanded job longer than this fails with 106 and nothing is written.
// Each escape of 4 to 6 bytes grows to at most 12, so a translated job under
// the translator's cap (1 MiB) always fits.
constexpr std::size_t kMaxExpandedOutputBytes = 4 * 1024 * 1024;

// What the expansion reads of one slot of the bitmap slot table.
struct ImageEscapeSlot {
  bool hasImage = false;    // a file name is set (m_BitmapFileName not empty)
  long alignment = -2;      // m_BitmapAlignment: -1 left, -3 right, else centre
  long bitmapMode = 1;      // m_BitmapMode: 1 normal size, 0 quadruple size
  bool downloaded = false;  // m_BitmapDownloaded: the printer holds the picture
};

struct ImageEscapeExpansion {
  long resultCode = 0;  // 106 when the expanded job would pass the cap
  // Slots (1-based, in order) whose store command the caller writes to the
  // port before `bytes`, setting the slot's downloaded flag when that write
  // succeeds; a failed one is the output's failure.
  std::vector<int> downloads;
  std::string bytes;  // the job to write; empty means write nothing
};

// `textJob` is false for jobs that carry binary commands (pictures, barcodes,
// raw DirectIO data): those are passed through untouched, because their bytes
// can spell an escape by chance. `logoModel` is the Logo setting: 0 two
// downloaded images (slots 1 and 2), 1 twenty stored logos.
//
// Logo 0: the printer holds one downloaded image at a time, so only the first
// slot found (1 before 2) is expanded. Logo 1: every slot whose escape occurs
// is expanded. A slot without an image has its escapes removed. The print
// size follows the slot's mode on every path.
ImageEscapeExpansion ExpandImageEscapes(const unsigned char* data, std::size_t length, bool textJob,
                                        long logoModel,
                                        const ImageEscapeSlot (&slots)[kBitmapSlotCount],
                                        std::size_t cap = kMaxExpandedOutputBytes);

inline ImageEscapeExpansion ExpandImageEscapes(const std::string& data, bool textJob,
                                               long logoModel,
                                               const ImageEscapeSlot (&slots)[kBitmapSlotCount],
                                               std::size_t cap = kMaxExpandedOutputBytes) {
  return ExpandImageEscapes(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                            textJob, logoModel, slots, cap);
}

}  // namespace escpos
