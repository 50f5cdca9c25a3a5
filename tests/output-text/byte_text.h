// Test helpers: bytes written as hex ("1B 45 30") and shown as hex on failure.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace escpos_test {

inline std::string Hex(const std::string& bytes) {
  std::string text;
  char cell[4];
  for (unsigned char c : bytes) {
    std::snprintf(cell, sizeof cell, "%02X ", c);
    text += cell;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

// "1B 45 30 | 0A*4": hex bytes; XX*n repeats a byte n times; | and spaces are separators.
inline std::string Bytes(const std::string& hex) {
  std::string bytes;
  std::istringstream words(hex);
  std::string word;
  while (words >> word) {
    if (word == "|") continue;
    const std::size_t star = word.find('*');
    const int count = star == std::string::npos ? 1 : std::atoi(word.c_str() + star + 1);
    const char value = static_cast<char>(std::strtoul(word.substr(0, 2).c_str(), nullptr, 16));
    bytes.append(static_cast<std::size_t>(count), value);
  }
  return bytes;
}

// The line reset strings, as hex.
constexpr const char* kResetA = "1B 45 30 1B 2D 30 1B 21 46 1D 42 30 1B 61 30";
constexpr const char* kResetAColour = "1B 45 30 1B 2D 30 1B 21 46 1B 72 30 1B 61 30";
constexpr const char* kResetB = "1B 45 30 1B 2D 30 1B 21 47 1D 42 30 1B 61 30";
constexpr const char* kResetBColour = "1B 45 30 1B 2D 30 1B 21 47 1B 72 30 1B 61 30";

}  // namespace escpos_test
