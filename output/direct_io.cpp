/*
 * Turns a DirectIO call into a route and the bytes to send. The string is decoded by the
 * conversion mode, then the command chooses between submitting, writing straight to the port, and
 * sending nothing. Every refusal answers 106 with no bytes.
 */
#include "output/direct_io.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "output/binary_conversion.h"

namespace escpos {
namespace {

// Decimal data holds three characters per byte: digits or "^", at most 255.
bool StrictDecimal(const std::string& text) {
  // Decimal data is checked here, before the shared decoder. "255000" gives two bytes, "256" and a
  // length of 4 are refused, and "^12" reads as 12.
  if (text.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    int value = 0;
    for (std::size_t j = i; j < i + 3; ++j) {
      const char c = text[j] == '^' ? '0' : text[j];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
  }
  return true;
}

DirectIOOutcome Refused() {
  DirectIOOutcome outcome;
  outcome.resultCode = 106;
  return outcome;
}

DirectIOOutcome Routed(DirectIORoute route, std::string bytes) {
  DirectIOOutcome outcome;
  outcome.route = route;
  outcome.bytes = std::move(bytes);
  return outcome;
}

// known is cleared for any other name, and the '0' returned is then not used.
char StoredImageJustification(const std::string& name, bool& known) {
  known = true;
  if (name == "PTR_BM_LEFT") return '0';
  if (name == "PTR_BM_RIGHT") return '2';
  if (name == "PTR_BM_CENTER") return '1';
  known = false;
  return '0';
}

}  // namespace

bool DecodeDirectIOData(const std::string& text, long binaryConversion, std::string& decoded) {
  if (binaryConversion == kBinaryConversionDecimal && !StrictDecimal(text)) return false;
  const std::optional<std::vector<uint8_t>> bytes =
      DecodeBinaryConversion(std::string_view(text.data(), text.size()), binaryConversion);
  if (!bytes) return false;
  decoded.assign(bytes->begin(), bytes->end());
  return true;
}

DirectIOOutcome BuildDirectIO(long command, long data, const std::string& text,
                              long binaryConversion, bool thermal) {
  std::string input = text;
  // Only command 110 counts characters. A count past the string's length keeps the whole string.
  if (command == kDirectIOOutput) {
    if (data < 0) return Refused();
    if (static_cast<unsigned long>(data) < input.size())
      input.resize(static_cast<std::size_t>(data));
  }
  std::string decoded;
  if (!DecodeDirectIOData(input, binaryConversion, decoded)) return Refused();

  switch (command) {
    case kDirectIOOutput: return Routed(DirectIORoute::Submit, decoded);
    case kDirectIOPositionedOutput:
      // ESC $ n gets a 00 byte added at the end, four bytes in all; any other data goes out as it
      // is.
      if (decoded.size() == 3 && decoded[0] == '\x1B' && decoded[1] == '$')
        return Routed(DirectIORoute::Submit, decoded + '\0');
      return Routed(DirectIORoute::Submit, decoded);
    case kDirectIOPortWrite: return Routed(DirectIORoute::PortWrite, decoded);
    case kDirectIOPrintStoredImage:
    case kDirectIOPrintStoredImage2: {
      if (!thermal) return Refused();
      bool known = false;
      // The name is matched against the undecoded text, but the data must still decode first. The
      // image number is the low byte of pData.
      const char justification = StoredImageJustification(text, known);
      if (!known) return Refused();
      return Routed(DirectIORoute::Submit,
                    std::string{'\x1B', '\x61', justification, '\x1C', '\x70',
                                static_cast<char>(data & 0xFF), '\x30', '\x0A'});
    }
    // Unknown commands send nothing and answer 0.
    default: return DirectIOOutcome{};
  }
}

}  // namespace escpos
