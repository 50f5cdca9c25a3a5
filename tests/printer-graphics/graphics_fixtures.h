#pragma once
// Pictures and printer traffic for the graphics tests.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_control.h"

namespace graphics_test {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const char* text);  // "1D 6B 45" -> bytes
std::string HexText(const Bytes& bytes);

// A 24-bit BMP of `rows` (top row first), one string per row: '#' black, anything else white.
Bytes Bmp24(const std::vector<std::string>& rows);
// A 1-bit BMP, all black, `width` x `height`.
Bytes Bmp1Black(int width, int height);
// The same rows encoded by GDI+ as PNG.
Bytes Png(const std::vector<std::string>& rows);

// What the printer received since the last "clear", without what status monitoring sends in
// between (real-time requests, and GS a once the printer is back online): waits (bounded)
// until at least `atLeast` bytes have arrived.
Bytes Received(escpos::sim::SimControl& sim, size_t atLeast);

// Nibble and decimal texts of bytes, as BinaryConversion 1 and 2 take them.
std::string NibbleText(const Bytes& bytes);
std::string DecimalText(const Bytes& bytes);

}  // namespace graphics_test
