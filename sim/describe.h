#pragma once
// Readable forms of bytes and commands for the transcript and the control channel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace escpos {
namespace sim {

// "1B 70 30"; at most `max` bytes, then " ..." (max 0 = all).
std::string Hex(const uint8_t* bytes, size_t count, size_t max = 0);
inline std::string Hex(const std::vector<uint8_t>& b, size_t max = 0) {
  return Hex(b.data(), b.size(), max);
}
// Parses "1B 70 30", "1b7030" or "1B,70"; false on anything that is not pairs of hex digits.
bool ParseHex(const std::string& text, std::vector<uint8_t>* out);
// Printable ASCII as is, backslash as \\, anything else as \xNN.
std::string EscapeText(const std::string& raw);
// One transcript line for a command: its name and bytes, long data shortened.
std::string DescribeCommand(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace sim
}  // namespace escpos
