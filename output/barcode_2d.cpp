// GS ( k sequences of PDF417, QR code and the symbol-type-35 code.
#include <algorithm>

#include "output/barcode_builders.h"

namespace escpos {

namespace {

void AppendFunction(std::vector<uint8_t>& out, uint8_t cn, uint8_t fn, uint8_t parameter) {
  out.insert(out.end(), {0x1D, 0x28, 0x6B, 0x03, 0x00, cn, fn, parameter});
}

void AppendStore(std::vector<uint8_t>& out, uint8_t cn, uint8_t m, const std::string& data) {
  const size_t length = data.size() + 3;  // cn, fn and m are counted with the data
  out.insert(out.end(), {0x1D, 0x28, 0x6B, static_cast<uint8_t>(length & 0xFF),
                         static_cast<uint8_t>((length >> 8) & 0xFF), cn, 0x50, m});
  out.insert(out.end(), data.begin(), data.end());
}

uint8_t ClampByte(long value, long low, long high) {
  return static_cast<uint8_t>(std::min(std::max(value, low), high));
}

// Module size: the configured cell size, else Width; kept to what the printers accept.
uint8_t ModuleSize(const BarcodeArgs& args, const BarcodeSettings& settings) {
  const long size = settings.cellSize2D > 0 ? settings.cellSize2D : args.width;
  return ClampByte(size, 1, 16);
}

size_t FixedBytes(int code) {
  switch (code) {
    case kCodePdf417: return 43;
    case kCodeQr: return 35;
    default: return 51;
  }
}

}  // namespace

long Build2DCommand(int code, const std::string& data, const BarcodeArgs& args,
                    const BarcodeSettings& settings, std::vector<uint8_t>& out) {
  if (code == kCodeMaxiCode) return kBarcodeIllegal;  // the printer has no MaxiCode command
  if (data.size() + FixedBytes(code) > kMax2DCommandBytes) return kBarcodeIllegal;
  out.reserve(data.size() + FixedBytes(code));
  AppendJustification(out, args.alignment);
  const uint8_t s = ModuleSize(args, settings);
  switch (code) {
    case kCodePdf417: {
      // Height is the number of data columns; 0 lets the printer choose, as it does for any
      // value outside 1..30.
      const uint8_t columns =
          args.height >= 0 && args.height <= 30 ? static_cast<uint8_t>(args.height) : 0;
      AppendFunction(out, 0x30, 0x41, columns);
      AppendFunction(out, 0x30, 0x43, s);
      AppendFunction(out, 0x30, 0x44, 0x02);
      AppendStore(out, 0x30, 0x30, data);
      AppendFunction(out, 0x30, 0x51, 0x30);
      break;
    }
    case kCodeQr:
      AppendFunction(out, 0x31, 0x43, s);
      // Height 0..3 selects error correction L, M, Q, H.
      AppendFunction(out, 0x31, 0x45, static_cast<uint8_t>(0x30 + ClampByte(args.height, 0, 3)));
      AppendStore(out, 0x31, 0x30, data);
      AppendFunction(out, 0x31, 0x51, 0x30);
      break;
    default: {
      const uint8_t height = ClampByte(args.height, 0, 255);
      AppendFunction(out, 0x35, 0x42, height);
      AppendFunction(out, 0x35, 0x41, height);
      AppendFunction(out, 0x35, 0x43, s);
      AppendFunction(out, 0x35, 0x44, static_cast<uint8_t>(args.width & 0xFF));
      AppendStore(out, 0x35, 0x3F, data);
      AppendFunction(out, 0x35, 0x51, 0x30);
      break;
    }
  }
  return kBarcodeOk;
}

}  // namespace escpos
