/*
 * Replaces the ESC|nB escapes in a text job with each slot's print command, and lists the slots
 * whose store command must be written first. ExpandImageEscapes walks the slots in order, and
 * ReplaceAll does the bounded substitution. PrintCommand gets its bytes from
 * StoredPicturePrintCommand.
 */
#include "output/image_escape_expansion.h"

#include <cstdint>

#include "output/bitmap_store.h"

namespace escpos {
namespace {

// Slot 12 gives the 5 bytes ESC | 1 2 B. Slot 1's escape cannot match inside slot 12's, because
// the byte after the '1' must be 'B'.
std::string EscapeOf(int slot) { return "\x1B|" + std::to_string(slot) + "B"; }

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Replaces every occurrence of `escape` in `bytes`; false when the result
// would pass `cap` (bytes are then left as they were).
bool ReplaceAll(std::string& bytes, const std::string& escape, const std::string& replacement,
                std::size_t cap) {
  // Counts the non-overlapping matches first, so the size can be checked before any copy.
  std::size_t count = 0;
  for (std::size_t at = bytes.find(escape); at != std::string::npos;
       at = bytes.find(escape, at + escape.size()))
    ++count;
  if (count == 0) return true;
  const std::size_t kept = bytes.size() - count * escape.size();
  // The check is written as a division so that no product can overflow. With cap 100, 90 bytes
  // kept and a 12-byte replacement, (100 - 90) / 12 is 0, so even one escape is refused.
  if (kept > cap || (!replacement.empty() && count > (cap - kept) / replacement.size()))
    return false;
  std::string result;
  result.reserve(kept + count * replacement.size());
  std::size_t from = 0;
  for (std::size_t at = bytes.find(escape); at != std::string::npos;
       at = bytes.find(escape, from)) {
    result.append(bytes, from, at - from);
    result += replacement;
    from = at + escape.size();
  }
  result.append(bytes, from, std::string::npos);
  bytes.swap(result);
  return true;
}

std::string PrintCommand(long logoModel, int slot, const ImageEscapeSlot& entry) {
  const std::vector<uint8_t> command =
      StoredPicturePrintCommand(logoModel, slot, entry.alignment, entry.bitmapMode);
  return std::string(command.begin(), command.end());
}

}  // namespace

ImageEscapeExpansion ExpandImageEscapes(const unsigned char* data, std::size_t length, bool textJob,
                                        long logoModel,
                                        const ImageEscapeSlot (&slots)[kBitmapSlotCount],
                                        std::size_t cap) {
  ImageEscapeExpansion expansion;
  // The whole length is copied, 00 bytes included. Non-text jobs go back unchanged.
  expansion.bytes.assign(reinterpret_cast<const char*>(data), length);
  if (!textJob) return expansion;

  const int lastSlot = logoModel == 0 ? 2 : kBitmapSlotCount;
  for (int slot = 1; slot <= lastSlot; ++slot) {
    const std::string escape = EscapeOf(slot);
    if (!Contains(expansion.bytes, escape)) continue;
    const ImageEscapeSlot& entry = slots[slot - 1];
    const std::string replacement =
        entry.hasImage ? PrintCommand(logoModel, slot, entry) : std::string();
    // A refusal drops the bytes and any downloads gathered so far.
    if (!ReplaceAll(expansion.bytes, escape, replacement, cap)) {
      ImageEscapeExpansion refused;
      refused.resultCode = 106;
      return refused;
    }
    if (entry.hasImage && !entry.downloaded) expansion.downloads.push_back(slot);
    // With Logo 0 the first slot found ends the scan, even when that slot had no image.
    if (logoModel == 0) break;
  }
  return expansion;
}

}  // namespace escpos
