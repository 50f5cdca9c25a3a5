#pragma once
// Helpers shared by the one- and two-dimensional barcode builders.
#include <cstdint>
#include <string>
#include <vector>

#include "output/barcode.h"

namespace escpos {

// ESC a n: -1 left, -3 right, anything else centre.
void AppendJustification(std::vector<uint8_t>& out, long alignment);

// Internal codes: GS k m for one-dimensional symbologies, 201..204 for the GS ( k ones.
enum BarcodeCode : int {
  kCodeUpcA = 65,
  kCodeUpcE = 66,
  kCodeEan13 = 67,
  kCodeEan8 = 68,
  kCodeCode39 = 69,
  kCodeItf = 70,
  kCodeCodabar = 71,
  kCodeCode93 = 72,
  kCodeCode128 = 73,
  kCodePdf417 = 201,
  kCodeMaxiCode = 202,
  kCodeQr = 203,
  kCodeType35 = 204,  // the sequence with symbol type 35, used for Data Matrix
};

struct BarcodeKind {
  int code = 0;         // 0: symbology refused
  bool parsed = false;  // Code 128 given as "{X" pairs and digit pairs
};

BarcodeKind BarcodeKindOf(long symbology, long qrCodeSymbology);

long Build2DCommand(int code, const std::string& data, const BarcodeArgs& args,
                    const BarcodeSettings& settings, std::vector<uint8_t>& out);

long Build1DCommand(BarcodeKind kind, const std::string& data, const BarcodeArgs& args,
                    const BarcodeSettings& settings, BarcodeEntry entry, std::vector<uint8_t>& out);

// Parsed Code 128: "{X" pairs are kept, digit pairs become one code-set C byte each. False for
// an odd trailing character, a pair that is neither, or an unknown "{X" function.
bool EncodeParsedCode128(const std::string& prefixed, std::vector<uint8_t>& codes);

// The GS w module width chosen from the symbol's width in dots; `narrowFallback` for Code 39
// and Code 93 when none fits.
int ChooseModuleWidth(BarcodeKind kind, const std::string& data, const std::string& prefixed,
                      long widthDots, BarcodeEntry entry, int narrowFallback = 2);

}  // namespace escpos
