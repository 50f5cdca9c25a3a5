// One-dimensional symbologies: GS f, GS w, GS h, ESC a, GS H and GS k m n <data>.
#include <algorithm>

#include "output/barcode_builders.h"
#include "output/map_mode_units.h"

namespace escpos {

namespace {

bool PassesDataCheck(int code, const std::string& data) {
  const size_t k = data.size();
  switch (code) {
    case kCodeUpcA: return k == 11 || k == 12;
    case kCodeUpcE: return !data.empty() && data[0] == '0' && (k == 11 || k == 12);
    case kCodeEan13: return k == 12 || k == 13;
    case kCodeEan8: return k == 7 || k == 8;
    case kCodeItf: return k % 2 == 0;
    default: return true;
  }
}

bool HriPosition(long textPosition, uint8_t& n) {
  switch (textPosition) {
    case -11: n = 0x30; return true;
    case -12: n = 0x31; return true;
    case -13: n = 0x32; return true;
    default: return false;
  }
}

// What plain Code 128 data says about its code set, read as the printer reads it: "{" and the
// character after it are one function ("{A" to "{C" name a set, "{{" is the brace itself).
struct Code128Scan {
  bool namesSet = false;   // the data selects a code set itself
  bool needsSetB = false;  // it holds a character set A lacks (60..7F: lower case, `{|}~, DEL)
};

Code128Scan ScanCode128(const std::string& data) {
  Code128Scan scan;
  for (size_t i = 0; i < data.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == '{' && i + 1 < data.size()) {
      const char function = data[++i];
      if (function == 'A' || function == 'B' || function == 'C') scan.namesSet = true;
      if (function == '{') scan.needsSetB = true;
      continue;
    }
    if (c >= 0x60 && c <= 0x7F) scan.needsSetB = true;
  }
  return scan;
}

// The code set put in front of plain Code 128 data that names none: B where set A lacks a
// character of it, else A (which also has the control characters).
std::string PrefixCode128(const std::string& data) {
  const Code128Scan scan = ScanCode128(data);
  if (scan.namesSet) return data;
  return (scan.needsSetB ? "{B" : "{A") + data;
}

}  // namespace

long Build1DCommand(BarcodeKind kind, const std::string& data, const BarcodeArgs& args,
                    const BarcodeSettings& settings, BarcodeEntry entry,
                    std::vector<uint8_t>& out) {
  if (!PassesDataCheck(kind.code, data)) return kBarcodeIllegal;
  uint8_t hri = 0;
  if (!HriPosition(args.textPosition, hri)) return kBarcodeIllegal;

  // Code 128 names its starting code set; parsed data defaults to set C.
  std::string prefixed = data;
  if (kind.code == kCodeCode128) {
    if (!kind.parsed) prefixed = PrefixCode128(data);
    else if (data.find("{C") == std::string::npos) prefixed = "{C" + data;
  }
  std::vector<uint8_t> payload;
  if (kind.parsed) {
    if (!EncodeParsedCode128(prefixed, payload)) return kBarcodeIllegal;
  } else {
    payload.assign(prefixed.begin(), prefixed.end());
  }
  if (payload.size() > 255) return kBarcodeIllegal;  // GS k counts its data in one byte

  if (settings.recLineChars == 42) out.insert(out.end(), {0x1D, 0x66, 0x30});
  else if (settings.recLineChars == 56) out.insert(out.end(), {0x1D, 0x66, 0x31});

  const long widthDots = MapModeToDots(args.width, settings.mapMode);
  int module = 0;
  if (entry == BarcodeEntry::PrintBarCode && settings.cellSize1D >= 1 && settings.cellSize1D <= 6)
    module = static_cast<int>(settings.cellSize1D);
  else
    module =
        ChooseModuleWidth(kind, data, prefixed, widthDots, entry, settings.narrowFallbackModule);
  out.insert(out.end(), {0x1D, 0x77, static_cast<uint8_t>(module)});

  // Bar height: one dot more than asked, 1..255.
  const long heightDots = MapModeToDots(args.height, settings.mapMode);
  const long barHeight = heightDots >= 254 ? 255 : std::max(heightDots + 1, 1L);
  out.insert(out.end(), {0x1D, 0x68, static_cast<uint8_t>(barHeight)});

  AppendJustification(out, args.alignment);
  out.insert(out.end(), {0x1D, 0x48, hri});
  out.insert(out.end(),
             {0x1D, 0x6B, static_cast<uint8_t>(kind.code), static_cast<uint8_t>(payload.size())});
  out.insert(out.end(), payload.begin(), payload.end());
  return kBarcodeOk;
}

bool EncodeParsedCode128(const std::string& prefixed, std::vector<uint8_t>& codes) {
  codes.clear();
  if (prefixed.size() % 2 != 0) return false;
  for (size_t i = 0; i < prefixed.size(); i += 2) {
    const char c1 = prefixed[i];
    const char c2 = prefixed[i + 1];
    if (c1 == '{') {
      // Code set switches A/B/C, shift, FNC1..4, and "{{" for the brace itself.
      static const std::string functions = "ABCS1234{";
      if (functions.find(c2) == std::string::npos) return false;
      codes.push_back(static_cast<uint8_t>(c1));
      codes.push_back(static_cast<uint8_t>(c2));
    } else if (c1 >= '0' && c1 <= '9' && c2 >= '0' && c2 <= '9') {
      codes.push_back(static_cast<uint8_t>((c1 - '0') * 10 + (c2 - '0')));
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace escpos
