// Fuzz target over DirectIO data and BinaryConversion: the decoders must keep the promises
// their callers rely on (lengths, refusals, round trips), and the image-escape expansion of a
// job must stay within its cap and name only slots that need their picture sent.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "output/binary_conversion.h"
#include "output/direct_io.h"
#include "output/image_escape_expansion.h"

using namespace escpos;

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider in(bytes, size);
  const long mode = in.ConsumeIntegralInRange<long>(-1, 3);
  const long command =
      in.PickValueInArray({kDirectIOPositionedOutput, kDirectIOPortWrite, kDirectIOOutput,
                           kDirectIOPrintStoredImage, kDirectIOPrintStoredImage2, 0L, 7L});
  const long count = in.ConsumeIntegralInRange<long>(-3, 300);
  const bool thermal = in.ConsumeBool();
  const long logoModel = in.ConsumeIntegralInRange<long>(0, 2);
  ImageEscapeSlot slots[kBitmapSlotCount];
  for (ImageEscapeSlot& slot : slots) {
    const uint8_t bits = in.ConsumeIntegral<uint8_t>();
    slot = ImageEscapeSlot{(bits & 1) != 0, -1L - (bits >> 1) % 4,
                           static_cast<long>((bits >> 3) & 1), (bits & 16) != 0};
  }
  const size_t cap =
      in.ConsumeBool() ? kMaxExpandedOutputBytes : in.ConsumeIntegralInRange<size_t>(0, 256);
  const std::string text = in.ConsumeRemainingBytesAsString();

  // BinaryConversion: lengths and refusals as promised.
  const auto decoded = DecodeBinaryConversion(text, mode);
  switch (mode) {
    case kBinaryConversionNone:
      Require(decoded && std::string(decoded->begin(), decoded->end()) == text);
      break;
    case kBinaryConversionNibble:
      Require(decoded.has_value() == (text.size() % 2 == 0));
      if (decoded) {
        Require(decoded->size() == text.size() / 2);
        for (size_t i = 0; i < decoded->size(); ++i)
          Require((*decoded)[i] == (((text[2 * i] & 0x0F) << 4) | (text[2 * i + 1] & 0x0F)));
      }
      break;
    case kBinaryConversionDecimal:
      Require(decoded.has_value() == (text.size() % 3 == 0));
      if (decoded) Require(decoded->size() == text.size() / 3);
      break;
    default: Require(!decoded);
  }

  // DirectIO's own decoding: what it accepts decodes to no more than the text.
  std::string data;
  if (DecodeDirectIOData(text, mode, data)) {
    Require(mode >= 0 && mode <= 2);
    Require(data.size() <= text.size());
    if (mode == 0) Require(data == text);
    if (mode == 1) Require(data.size() * 2 == text.size());
    if (mode == 2) Require(data.size() * 3 == text.size());
  } else {
    Require(mode != 0);
  }
  const DirectIOOutcome out = BuildDirectIO(command, count, text, mode, thermal);
  Require(out.resultCode == 0 || out.resultCode == 106);
  if (out.resultCode != 0) Require(out.route == DirectIORoute::None);
  Require(out.bytes.size() <= text.size() + 16);

  // The expansion of a job's picture escapes.
  const bool textJob = count % 2 == 0;
  const ImageEscapeExpansion e = ExpandImageEscapes(text, textJob, logoModel, slots, cap);
  Require(e.resultCode == 0 || e.resultCode == 106);
  if (e.resultCode != 0) {
    Require(e.bytes.empty() && e.downloads.empty());
  } else {
    if (!textJob) Require(e.bytes == text);
    if (e.bytes != text) Require(e.bytes.size() <= cap);
    int previous = 0;
    for (int slot : e.downloads) {
      Require(slot > previous && slot <= kBitmapSlotCount);
      Require(slots[slot - 1].hasImage && !slots[slot - 1].downloaded);
      previous = slot;
    }
  }
  return 0;
}
