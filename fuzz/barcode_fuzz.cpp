// Fuzz target over barcode data and arguments: every answer is 0 or 106, a refusal leaves no
// bytes, every command's length fields describe exactly the bytes that follow them, and a
// one-dimensional code is accepted or refused, and sent as the symbology, text position,
// alignment and data, that a table of the symbologies of its own says.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/barcode.h"

using namespace escpos;

namespace {

// Names the broken promise's line, so that a finding says which check it broke.
void Require(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "barcode_fuzz.cpp:%d: check failed\n", line);
  std::abort();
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

// A one-dimensional symbology as the printer knows it: the m of GS k m, and which data
// lengths the symbology has (with and without its check digit).
struct Symbology1D {
  long symbology;
  uint8_t m;
  bool (*lengthOk)(const std::string& data);
};

const Symbology1D kSymbologies1D[] = {
    {101, 65, [](const std::string& d) { return d.size() == 11 || d.size() == 12; }},  // UPC-A
    {102, 66,
     [](const std::string& d) {  // UPC-E, given in its UPC-A form
       return (d.size() == 11 || d.size() == 12) && d[0] == '0';
     }},
    {103, 68, [](const std::string& d) { return d.size() == 7 || d.size() == 8; }},    // EAN-8
    {104, 67, [](const std::string& d) { return d.size() == 12 || d.size() == 13; }},  // EAN-13
    {106, 70, [](const std::string& d) { return d.size() % 2 == 0; }},                 // ITF
    {107, 71, [](const std::string&) { return true; }},                                // Codabar
    {108, 69, [](const std::string&) { return true; }},                                // Code 39
    {109, 72, [](const std::string&) { return true; }},                                // Code 93
    {110, 73, [](const std::string&) { return true; }},                                // Code 128
    {123, 73, [](const std::string&) { return true; }},  // Code 128, parsed: its own coding
};

const Symbology1D* Find1D(long symbology) {
  for (const Symbology1D& s : kSymbologies1D)
    if (s.symbology == symbology) return &s;
  return nullptr;
}

// The one-dimensional command against the table: refused exactly when the table refuses it
// (parsed Code 128 aside, whose own coding may refuse more and packs longer runs of digits),
// else ending in GS H with the text position, and GS k with the symbology's m and the data
// (plain Code 128 with a code set named in front), after the justification asked for.
void RequireModel1D(const BarcodeArgs& args, const BarcodeSettings& settings, long result,
                    const std::vector<uint8_t>& out) {
  const Symbology1D* sym = Find1D(args.symbology);
  if (!sym) return;
  const std::string data(args.data.substr(0, args.data.find('\0')));
  const bool positionOk = args.textPosition >= -13 && args.textPosition <= -11;
  // GS k counts its data in one byte. Parsed Code 128 sends two digits of set C as one code, so
  // its own coding decides its length (checked against the count below).
  const bool tooLong = args.symbology != 123 && data.size() > 255;
  const bool refused = !positionOk || !sym->lengthOk(data) || tooLong;
  if (refused) {
    Require(result == kBarcodeIllegal);
    return;
  }
  if (args.symbology != 123 && data.size() <= 253) Require(result == kBarcodeOk);
  if (result != kBarcodeOk) return;

  size_t i = 0;
  if (settings.recLineChars == 42 || settings.recLineChars == 56) {
    const uint8_t font = settings.recLineChars == 42 ? 0x30 : 0x31;
    Require(out.size() >= 3 && out[0] == 0x1D && out[1] == 0x66 && out[2] == font);
    i = 3;
  }
  // GS w, GS h, then ESC a, GS H, GS k.
  Require(out.size() >= i + 16);
  Require(out[i] == 0x1D && out[i + 1] == 0x77 && out[i + 3] == 0x1D && out[i + 4] == 0x68);
  i += 6;
  const uint8_t justify = args.alignment == -1 ? 0x30 : args.alignment == -3 ? 0x32 : 0x31;
  Require(out[i] == 0x1B && out[i + 1] == 0x61 && out[i + 2] == justify);
  const uint8_t hri = static_cast<uint8_t>(0x30 + (-11 - args.textPosition));
  Require(out[i + 3] == 0x1D && out[i + 4] == 0x48 && out[i + 5] == hri);
  Require(out[i + 6] == 0x1D && out[i + 7] == 0x6B && out[i + 8] == sym->m);
  const std::string payload(out.begin() + i + 10, out.end());
  Require(out[i + 9] == payload.size());
  if (args.symbology == 123) return;
  if (args.symbology == 110) {
    Require(payload == data || payload == "{A" + data || payload == "{B" + data);
  } else {
    Require(payload == data);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider in(bytes, size);
  static const long kNumbers[] = {-2147483647L, -1,  0,   1,   3,   8,          50,
                                  254,          255, 256, 300, 600, 2147483647L};
  BarcodeArgs args;
  args.symbology = in.PickValueInArray({101L, 102L, 103L, 104L, 105L, 106L, 107L, 108L, 109L, 110L,
                                        111L, 120L, 121L, 123L, 201L, 202L, 203L, 204L, 0L,   -5L});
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
  const BarcodeEntry entry =
      in.ConsumeBool() ? BarcodeEntry::InlineEscape : BarcodeEntry::PrintBarCode;
  const long binaryConversion = in.ConsumeIntegralInRange<long>(-1, 3);
  const size_t capacity = in.ConsumeIntegralInRange<size_t>(0, 5000);
  const std::string data = in.ConsumeRemainingBytesAsString();
  args.data = data;

  std::vector<uint8_t> out;
  const long result = BuildBarcodeCommand(args, settings, entry, out);
  Require(result == kBarcodeOk || result == kBarcodeIllegal);
  if (result == kBarcodeIllegal) Require(out.empty());
  else RequireFramed(args.symbology, out);
  RequireModel1D(args, settings, result, out);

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
  const long wholeResult = BuildPrintBarCode(request, settings, whole);
  Require(wholeResult == kBarcodeOk || wholeResult == kBarcodeIllegal);
  if (wholeResult == kBarcodeIllegal) Require(whole.empty());

  // The inline escape's builder writes into a caller's area and never past it.
  std::vector<uint8_t> area(capacity);
  const std::string text = data.substr(0, data.find('\0'));
  const int count =
      MakePrintBarCode(text.c_str(), args.symbology, args.height, args.width, args.alignment,
                       args.textPosition, settings, area.data(), area.size());
  Require(count >= 0 && static_cast<size_t>(count) <= capacity);
  return 0;
}
