/*
 * hexBytes, textBytes and concat build the expected byte vectors, and hexText turns bytes back
 * into spaced upper-case text so EXPECT_EQ on two strings shows both sides readably.
 */
#pragma once
// Byte strings written as hexadecimal text ("1D 6B 41 0B") and shown as hexadecimal on failure.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Any character that is not a hex digit is skipped, so digits pair up across separators: "1D6B"
// and "1D 6B" both give 1D 6B, and an odd trailing digit is dropped.
inline std::vector<uint8_t> hexBytes(const std::string& text) {
  std::vector<uint8_t> out;
  unsigned value = 0;
  int digits = 0;
  for (char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) continue;
    value = value * 16 + static_cast<unsigned>(v);
    if (++digits == 2) {
      out.push_back(static_cast<uint8_t>(value));
      value = 0;
      digits = 0;
    }
  }
  return out;
}

inline std::vector<uint8_t> textBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::string hexText(const std::vector<uint8_t>& bytes) {
  std::string s;
  // Four bytes hold a space, two digits and the terminating NUL.
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    s += buf;
  }
  return s;
}
