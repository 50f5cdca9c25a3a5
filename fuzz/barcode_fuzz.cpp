// Fuzz target over barcode data and arguments: every answer is 0 or 106, a refusal leaves no
// bytes, and every command's length fields describe exactly the bytes that follow them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/barcode.h"

using namespace escpos;

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

void RequireFramed(long symbology, const std::vector<uint8_t>& out) {
  if (symbology >= 201) {
    // ESC a, then GS ( k blocks, each pL pH counting the bytes after it.
    size_t i = 3;
    while (i < out.size()) {
      Require(i + 5 <= out.size() && out[i] == 0x1D && out[i + 2] == 0x6B);
      i += 5 + out[i + 3] + 256u * out[i + 4];
    }
    Require(i == out.size());
    return;
  }
  // One-dimensional: GS k m n is the last command and its n bytes end the buffer.
  for (size_t i = 0; i + 3 < out.size(); i += 3) {
    if (out[i] == 0x1D && out[i + 1] == 0x6B) {
      Require(i + 4 + out[i + 3] == out.size());
      return;
    }
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider in(bytes, size);
  static const long kNumbers[] = {-2147483647L, -1, 0, 1, 3, 8, 50, 254, 255, 256, 300, 600,
                                  2147483647L};
  BarcodeArgs args;
  args.symbology = in.PickValueInArray({101L, 102L, 103L, 104L, 105L, 106L, 107L, 108L, 109L,
                                        110L, 111L, 120L, 121L, 123L, 201L, 202L, 203L, 204L,
                                        0L, -5L});
  args.height = in.PickValueInArray(kNumbers);
  args.width = in.PickValueInArray(kNumbers);
  args.alignment = in.PickValueInArray({-1L, -2L, -3L, 0L, 150L});
  args.textPosition = in.PickValueInArray({-11L, -12L, -13L, 0L});
  BarcodeSettings settings;
  settings.mapMode = in.ConsumeIntegralInRange<long>(0, 5);
  settings.recLineChars = in.PickValueInArray({42L, 56L, 0L});
  settings.cellSize1D = in.ConsumeIntegralInRange<long>(-1, 7);
  settings.cellSize2D = in.PickValueInArray({0L, 1L, 10L, 11L, 300L});
  settings.qrCodeSymbology = in.PickValueInArray({204L, 202L, 0L});
  const BarcodeEntry entry = in.ConsumeBool() ? BarcodeEntry::InlineEscape : BarcodeEntry::PrintBarCode;
  const long binaryConversion = in.ConsumeIntegralInRange<long>(-1, 3);
  const size_t capacity = in.ConsumeIntegralInRange<size_t>(0, 5000);
  const std::string data = in.ConsumeRemainingBytesAsString();
  args.data = data;

  std::vector<uint8_t> out;
  const long result = buildBarcodeCommand(args, settings, entry, out);
  Require(result == kBarcodeOk || result == kBarcodeIllegal);
  if (result == kBarcodeIllegal) Require(out.empty());
  else RequireFramed(args.symbology, out);

  // PrintBarCode as a whole, with its own checks and BinaryConversion decoding.
  PrintBarCodeRequest request;
  request.data = data;
  request.symbology = args.symbology;
  request.height = args.height;
  request.width = args.width;
  request.alignment = args.alignment;
  request.textPosition = args.textPosition;
  request.binaryConversion = binaryConversion;
  request.thermalPrinter = capacity % 2 == 0;
  request.rotateSpecial = static_cast<long>(capacity % 3);
  std::vector<uint8_t> whole;
  const long wholeResult = buildPrintBarCode(request, settings, whole);
  Require(wholeResult == kBarcodeOk || wholeResult == kBarcodeIllegal);
  if (wholeResult == kBarcodeIllegal) Require(whole.empty());

  // The inline escape's builder writes into a caller's area and never past it.
  std::vector<uint8_t> area(capacity);
  const std::string text = data.substr(0, data.find('\0'));
  const int count = makePrintBarCode(text.c_str(), args.symbology, args.height, args.width,
                                     args.alignment, args.textPosition, settings, area.data(),
                                     area.size());
  Require(count >= 0 && static_cast<size_t>(count) <= capacity);
  return 0;
}
