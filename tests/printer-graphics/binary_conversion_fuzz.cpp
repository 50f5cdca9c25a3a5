/*
 * Fuzzes DecodeBinaryConversion with random bytes from one seeded engine. When the drawn mode is
 * nibble or decimal, it first encodes the bytes in that mode and expects the decoder to return
 * them unchanged. It then passes the raw bytes as text in the drawn mode and checks the shape of
 * the answer. None must return the text unchanged. Nibble must decode exactly the even lengths, to
 * half the length. Decimal must decode exactly the multiples of three, to a third. Any other mode
 * must return nothing. The first mismatch ends the run with a description, otherwise the result is
 * empty.
 */
#include "tests/printer-graphics/binary_conversion_fuzz.h"

#include <cstdio>
#include <random>
#include <vector>

#include "output/binary_conversion.h"

namespace {

// The failure text holds the check, the mode, and the hex of at most the first 64 characters, so
// long inputs stay readable.
std::string Describe(const char* what, long mode, const std::string& text) {
  std::string s = std::string(what) + " (mode " + std::to_string(mode) + ", text";
  // Room for a space, two hex digits and the terminator.
  char b[4];
  for (unsigned char c : text.substr(0, 64)) {
    std::snprintf(b, sizeof b, " %02X", c);
    s += b;
  }
  return s + ")";
}

// Writes each byte as two characters, high nibble first; for example 0x4A with picks 0x30 and 0x60
// gives '4' (0x34) and 'j' (0x6A).
std::string Nibbles(const std::vector<uint8_t>& bytes, std::mt19937& rng) {
  // Any character carries its low four bits: vary the high ones.
  static const char kHigh[] = {0x30, 0x40, 0x60, 0x70, 0x20};
  std::string s;
  for (uint8_t b : bytes)
    for (int nibble : {b >> 4, b & 0x0F}) s += static_cast<char>(kHigh[rng() % 5] | nibble);
  return s;
}

// Writes each byte as three decimal digits, for example 65 as "065" or, with 256 added, "321". Any
// '0' digit may then become '^', as in "^65".
std::string Decimals(const std::vector<uint8_t>& bytes, std::mt19937& rng) {
  std::string s;
  char b[4];
  for (uint8_t v : bytes) {
    // Sometimes the same byte plus 256, which is taken modulo 256.
    const unsigned value = v + ((v < 0xE8 && rng() % 4 == 0) ? 256u : 0u);
    // The value is at most 0xE7 + 256 = 487, so it always fills exactly three digits in b.
    std::snprintf(b, sizeof b, "%03u", value);
    for (char& c : std::string(b)) s += (c == '0' && rng() % 3 == 0) ? '^' : c;
  }
  return s;
}

}  // namespace

std::string RunBinaryConversionFuzz(uint32_t seed, int iterations) {
  // Every random draw, including those inside Nibbles and Decimals, comes from this engine in a
  // fixed order, so a seed and an iteration count reproduce a run.
  std::mt19937 rng(seed);
  for (int i = 0; i < iterations; ++i) {
    // Usually 0 to 39 bytes; every 50th iteration, starting with the first, allows up to 4999.
    std::vector<uint8_t> bytes(rng() % (i % 50 == 0 ? 5000 : 40));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    const long mode = static_cast<long>(rng() % 5) - 1;  // -1..3: two modes that do not exist

    // Encoded bytes come back as they were.
    if (mode == escpos::kBinaryConversionNibble || mode == escpos::kBinaryConversionDecimal) {
      const std::string text =
          mode == escpos::kBinaryConversionNibble ? Nibbles(bytes, rng) : Decimals(bytes, rng);
      const auto decoded = escpos::DecodeBinaryConversion(text, mode);
      if (!decoded || *decoded != bytes) return Describe("round trip fails", mode, text);
    }

    // Arbitrary text: the promised shape of the answer, whatever the bytes are.
    std::string text(bytes.begin(), bytes.end());
    // The same bytes now go in as arbitrary text in the drawn mode. In decimal mode, any text
    // whose length is a multiple of three must decode, whether or not it holds digits.
    const auto decoded = escpos::DecodeBinaryConversion(text, mode);
    switch (mode) {
      case escpos::kBinaryConversionNone:
        if (!decoded || std::string(decoded->begin(), decoded->end()) != text)
          return Describe("none changed the bytes", mode, text);
        break;
      case escpos::kBinaryConversionNibble:
        if (decoded.has_value() != (text.size() % 2 == 0) ||
            (decoded && decoded->size() != text.size() / 2))
          return Describe("nibble length", mode, text);
        break;
      case escpos::kBinaryConversionDecimal:
        if (decoded.has_value() != (text.size() % 3 == 0) ||
            (decoded && decoded->size() != text.size() / 3))
          return Describe("decimal length", mode, text);
        break;
      default:
        if (decoded) return Describe("an unknown mode decoded", mode, text);
        break;
    }
  }
  return std::string();
}
