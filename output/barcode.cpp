/*
 * Turns a barcode request into one ESC/POS byte buffer. BarcodeKindOf maps the OPOS symbology
 * number to an internal code, and BuildBarcodeCommand cuts the data at its first NUL, then hands
 * codes from 201 up to the two-dimensional builder and the rest to the one-dimensional one.
 * MakePrintBarCode (the inline escape) and BuildPrintBarCode (the PrintBarCode method) each fill a
 * BarcodeArgs and call it, each with its own BarcodeEntry.
 */
#include "output/barcode.h"

#include <cstring>
#include <string>

#include "output/barcode_builders.h"
#include "output/map_mode_units.h"
#include "output/binary_conversion.h"

namespace escpos {

void AppendJustification(std::vector<uint8_t>& out, long alignment) {
  // -1 gives 0x30 (left), -3 gives 0x32 (right), and any other value, 0 included, gives 0x31
  // (centre).
  const uint8_t n = alignment == -1 ? 0x30 : alignment == -3 ? 0x32 : 0x31;
  out.insert(out.end(), {0x1B, 0x61, n});
}

BarcodeKind BarcodeKindOf(long symbology, long qrCodeSymbology) {
  // Both 203 and 204 are two-dimensional: the one equal to qrCodeSymbology is QR and the other the
  // type-35 code. With the default 204, 204 is QR and 203 is type 35; if qrCodeSymbology is
  // neither, both are type 35.
  if (symbology == 203 || symbology == 204)
    return {symbology == qrCodeSymbology ? kCodeQr : kCodeType35, false};
  switch (symbology) {
    case 101: return {kCodeUpcA, false};
    case 102: return {kCodeUpcE, false};
    case 103: return {kCodeEan8, false};
    case 104: return {kCodeEan13, false};
    case 106: return {kCodeItf, false};
    case 107: return {kCodeCodabar, false};
    case 108: return {kCodeCode39, false};
    case 109: return {kCodeCode93, false};
    case 110: return {kCodeCode128, false};
    case 123: return {kCodeCode128, true};
    case 201: return {kCodePdf417, false};
    case 202: return {kCodeMaxiCode, false};
    // The empty kind has code 0, which BuildBarcodeCommand refuses with 106.
    default: return {};
  }
}

long BuildBarcodeCommand(const BarcodeArgs& args, const BarcodeSettings& settings,
                         BarcodeEntry entry, std::vector<uint8_t>& out) {
  out.clear();
  // With no NUL, find returns npos and substr keeps all of the data.
  const std::string data(args.data.substr(0, args.data.find('\0')));
  const BarcodeKind kind = BarcodeKindOf(args.symbology, settings.qrCodeSymbology);
  if (kind.code == 0) return kBarcodeIllegal;
  // kCodePdf417 (201) is the lowest two-dimensional code, so this single comparison splits the two
  // families.
  long result = kind.code >= kCodePdf417 ? Build2DCommand(kind.code, data, args, settings, out)
                                         : Build1DCommand(kind, data, args, settings, entry, out);
  // A builder may have appended bytes before it failed; clearing keeps the promise of an empty
  // `out` with 106.
  if (result != kBarcodeOk) out.clear();
  return result;
}

int MakePrintBarCode(const char* data, long symbology, long height, long width, long alignment,
                     long textPosition, const BarcodeSettings& settings, uint8_t* out,
                     size_t outCapacity) {
  BarcodeArgs args;
  // A null pointer becomes empty data, which the builders then judge like any other data.
  args.data = data ? std::string_view(data) : std::string_view();
  args.symbology = symbology;
  args.height = height;
  args.width = width;
  args.alignment = alignment;
  args.textPosition = textPosition;
  std::vector<uint8_t> bytes;
  if (BuildBarcodeCommand(args, settings, BarcodeEntry::InlineEscape, bytes) != kBarcodeOk)
    return 0;
  // Both a refused request and a buffer that is too small return 0, so the caller cannot tell them
  // apart.
  if (bytes.size() > outCapacity || out == nullptr) return 0;
  std::memcpy(out, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

long BuildPrintBarCode(const PrintBarCodeRequest& request, const BarcodeSettings& settings,
                       std::vector<uint8_t>& out) {
  out.clear();
  // Only station 2 on a thermal printer with RotateSpecial 1 is accepted; anything else is 106
  // before the data is decoded.
  if (request.station != 2 || !request.thermalPrinter || request.rotateSpecial != 1)
    return kBarcodeIllegal;
  const auto decoded = DecodeBinaryConversion(request.data, request.binaryConversion);
  if (!decoded) return kBarcodeIllegal;
  BarcodeArgs args;
  // args.data only views the bytes owned by `decoded`, which stays alive until the build below
  // returns.
  args.data = std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size());
  args.symbology = request.symbology;
  args.height = request.height;
  args.width = request.width;
  args.alignment = request.alignment;
  args.textPosition = request.textPosition;
  return BuildBarcodeCommand(args, settings, BarcodeEntry::PrintBarCode, out);
}

}  // namespace escpos
