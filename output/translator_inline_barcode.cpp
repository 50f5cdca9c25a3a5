/*
 * Turns the parameter block of an inline barcode into a list of requests in one pass: each letter
 * key updates a running request, and each e copies it out, so a later barcode keeps the values
 * read for earlier ones.
 */
#include "output/translator_inline_barcode.h"

#include "output/translator_numbers.h"

namespace escpos {
namespace {

// A leading minus comes before the saturating digits, so values lie between -2147483647 and
// 2147483647; a key with no digits gives 0.
long ReadSignedValue(const unsigned char* block, std::size_t length, std::size_t& pos) {
  const bool negative = pos < length && block[pos] == '-';
  if (negative) ++pos;
  const long value = ReadSaturatedDecimal(block, length, pos);
  return negative ? -value : value;
}

}  // namespace

std::vector<InlineBarcodeRequest> ParseInlineBarcodeBlock(const unsigned char* block,
                                                          std::size_t length) {
  std::vector<InlineBarcodeRequest> requests;
  InlineBarcodeRequest current;
  std::size_t pos = 0;
  while (pos < length) {
    const unsigned char key = block[pos++];
    switch (key) {
      case 's': current.symbology = ReadSignedValue(block, length, pos); break;
      case 'h': current.height = ReadSignedValue(block, length, pos); break;
      case 'w': current.width = ReadSignedValue(block, length, pos); break;
      case 'a': current.alignment = ReadSignedValue(block, length, pos); break;
      case 't': current.textPosition = ReadSignedValue(block, length, pos); break;
      case 'd': {
        // The data run to the second-to-last character; reading goes on
        // at the last one (normally the e).
        const std::size_t end = length - 1;
        // For the block dABCe (length 5), pos is 1 and end is 4, so the data are ABC and reading
        // resumes at the e.
        current.data.assign(reinterpret_cast<const char*>(block + pos), end > pos ? end - pos : 0);
        if (end > pos) pos = end;
        break;
      }
      case 'e': requests.push_back(current); break;
      // Unknown bytes, and digits that follow no key, are skipped one at a time.
      default: break;
    }
  }
  return requests;
}

}  // namespace escpos
