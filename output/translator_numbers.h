// Decimal numbers inside escape sequences come from application data: read
// any number of digits, saturating instead of overflowing.
#pragma once

#include <cstddef>

namespace escpos {

constexpr long kMaxEscapeNumber = 2147483647L;  // fits a 32-bit long on every target

inline bool IsDecimalDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Reads the digits at data[pos..length); advances pos past them. No digits gives 0.
inline long ReadSaturatedDecimal(const unsigned char* data, std::size_t length, std::size_t& pos) {
  long value = 0;
  for (; pos < length && IsDecimalDigit(data[pos]); ++pos) {
    const long digit = data[pos] - '0';
    value = value > (kMaxEscapeNumber - digit) / 10 ? kMaxEscapeNumber : value * 10 + digit;
  }
  return value;
}

}  // namespace escpos
