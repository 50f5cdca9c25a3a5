#pragma once
// Barcodes and two-dimensional codes as ESC/POS bytes.
//
// One-dimensional symbologies: GS f (HRI font), GS w, GS h, ESC a, GS H, then GS k m n <data>.
// Two-dimensional ones: ESC a, then GS ( k function blocks. Every request gives one buffer, so
// the printer object hands a barcode to the output routine in a single submission.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace escpos {

// Printer-object values and settings the generator reads.
struct BarcodeSettings {
  long mapMode = 1;              // MapMode: unit of Height and Width of one-dimensional codes
  long recLineChars = 0;         // RecLineChars: 42 selects HRI font A, 56 font B, others none
  long cellSize1D = 0;           // 1DBarCellSize 1..6 fixes the module width; 0 chooses it
  long cellSize2D = 0;           // 2DBarCellSize 1..10 fixes the module size; 0 takes Width
  long qrCodeSymbology = 204;    // QRCode: the OPOS number that means QR code
  int narrowFallbackModule = 2;  // GS w for Code 39 and Code 93 when no module width fits
};

struct BarcodeArgs {
  std::string_view data;  // used up to its first NUL byte
  long symbology = 0;
  long height = 0;
  long width = 0;
  long alignment = 0;     // -1 left, -3 right, anything else centre
  long textPosition = 0;  // -11 none, -12 above, -13 below
};

// The two callers differ: the inline escape never consults 1DBarCellSize and fits Code 39
// against twice the width.
enum class BarcodeEntry { PrintBarCode, InlineEscape };

constexpr long kBarcodeOk = 0;
constexpr long kBarcodeIllegal = 106;

// Largest data of a two-dimensional code: the command and its data stay within 32 KiB.
constexpr size_t kMax2DCommandBytes = 32768;

// Builds the whole command. Returns 0 with the bytes in `out`, or 106 with `out` empty
// (symbology refused, data check failed, bad TextPosition, MaxiCode, data too long).
long BuildBarcodeCommand(const BarcodeArgs& args, const BarcodeSettings& settings,
                         BarcodeEntry entry, std::vector<uint8_t>& out);

// The inline barcode escape of print data: writes the command into `out` and returns its byte
// count; 0 when the request is refused or does not fit `outCapacity` (the caller stores 106).
int MakePrintBarCode(const char* data, long symbology, long height, long width, long alignment,
                     long textPosition, const BarcodeSettings& settings, uint8_t* out,
                     size_t outCapacity);

// Everything PrintBarCode decides after its DeviceEnabled check (105 is the caller's):
// station, printer type, RotateSpecial, BinaryConversion decoding, then the command.
struct PrintBarCodeRequest {
  long station = 2;
  std::string_view data;
  long symbology = 0;
  long height = 0;
  long width = 0;
  long alignment = 0;
  long textPosition = 0;
  long binaryConversion = 0;
  bool thermalPrinter = true;
  long rotateSpecial = 1;
};

// 0 with the one buffer to submit, or 106 with `out` empty.
long BuildPrintBarCode(const PrintBarCodeRequest& request, const BarcodeSettings& settings,
                       std::vector<uint8_t>& out);

}  // namespace escpos
