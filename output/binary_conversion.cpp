#include "output/binary_conversion.h"

namespace escpos {

namespace {

// One decimal group as the C library's string-to-integer conversion reads it: leading blanks,
// an optional sign, then digits; a group without digits is 0. The byte is the value modulo 256.
uint8_t DecimalGroup(const char* p, size_t n) {
  size_t i = 0;
  while (i < n && (p[i] == ' ' || (p[i] >= '\t' && p[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < n && (p[i] == '+' || p[i] == '-')) {
    negative = p[i] == '-';
    ++i;
  }
  int value = 0;
  for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) value = value * 10 + (p[i] - '0');
  if (negative) value = -value;
  return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu);
}

}  // namespace

std::optional<std::vector<uint8_t>> DecodeBinaryConversion(std::string_view text, long mode) {
  std::vector<uint8_t> out;
  switch (mode) {
    case kBinaryConversionNone: out.assign(text.begin(), text.end()); return out;
    case kBinaryConversionNibble:
      if (text.size() % 2 != 0) return std::nullopt;
      out.reserve(text.size() / 2);
      for (size_t i = 0; i < text.size(); i += 2) {
        const unsigned hi = static_cast<unsigned char>(text[i]) & 0x0Fu;
        const unsigned lo = static_cast<unsigned char>(text[i + 1]) & 0x0Fu;
        out.push_back(static_cast<uint8_t>((hi << 4) | lo));
      }
      return out;
    case kBinaryConversionDecimal: {
      if (text.size() % 3 != 0) return std::nullopt;
      out.reserve(text.size() / 3);
      for (size_t i = 0; i < text.size(); i += 3) {
        char group[3];
        for (size_t j = 0; j < 3; ++j) group[j] = text[i + j] == '^' ? '0' : text[i + j];
        out.push_back(DecimalGroup(group, 3));
      }
      return out;
    }
    default: return std::nullopt;
  }
}

}  // namespace escpos
