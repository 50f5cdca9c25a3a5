#pragma once
// Decoding of print data by the BinaryConversion property: 0 none, 1 nibble, 2 decimal.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace escpos {

enum BinaryConversionMode : long {
  kBinaryConversionNone = 0,
  kBinaryConversionNibble = 1,
  kBinaryConversionDecimal = 2,
};

// The decoded bytes, or nothing when the text does not fit the mode (nibble text of odd
// length, decimal text whose length is no multiple of three, an unknown mode): the caller
// answers 106 then. NUL bytes are kept; callers that take the result as a string cut it.
std::optional<std::vector<uint8_t>> DecodeBinaryConversion(std::string_view text, long mode);

}  // namespace escpos
