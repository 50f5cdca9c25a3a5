/*
 * These functions turn bytes into the readable text used in transcripts and on the control
 * channel, and parse hex typed by a user back into bytes.
 */
#include "sim/describe.h"

#include <cctype>
#include <cstdio>

namespace escpos {
namespace sim {

std::string Hex(const uint8_t* bytes, size_t count, size_t max) {
  std::string s;
  const size_t shown = (max != 0 && count > max) ? max : count;
  s.reserve(shown * 3 + 4);
  char b[4];
  for (size_t i = 0; i < shown; ++i) {
    std::snprintf(b, sizeof b, "%02X", bytes[i]);
    if (i) s += ' ';
    s += b;
  }
  // When output is shortened, " ..." marks that more bytes exist.
  if (shown < count) s += " ...";
  return s;
}

bool ParseHex(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  int high = -1;
  for (char ch : text) {
    if (ch == ' ' || ch == ',' || ch == ':' || ch == '\t') {
      // A separator is allowed only between whole bytes, so "1B 7 0" fails. Digits can also run on
      // without separators, as in "1b70".
      if (high >= 0) return false;  // a lone digit
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    const int v =
        std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : (std::tolower(ch) - 'a' + 10);
    if (high < 0) {
      high = v;
    } else {
      out->push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  // An odd digit at the end fails; empty text succeeds with no bytes.
  return high < 0;
}

std::string EscapeText(const std::string& raw) {
  std::string s;
  char b[8];
  for (unsigned char c : raw) {
    if (c == '\\') {
      s += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      std::snprintf(b, sizeof b, "\\x%02X", c);
      s += b;
    }
  }
  return s;
}

std::string DescribeCommand(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (name == "TEXT") return "TEXT \"" + EscapeText(std::string(bytes.begin(), bytes.end())) + "\"";
  // Anything other than text shows as hex, limited to 24 bytes, with the full length added when
  // data was cut off.
  std::string s = name + "  " + Hex(bytes, 24);
  if (bytes.size() > 24) s += " (" + std::to_string(bytes.size()) + " bytes)";
  return s;
}

}  // namespace sim
}  // namespace escpos
