#include "tool/settings_file_form.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tool {
namespace {

constexpr char kHiveSignature[] = "regf";
constexpr size_t kHiveBaseBlock = 4096;
constexpr size_t kHiveDataSizeAt = 40;
constexpr size_t kHiveChecksumAt = 508;

constexpr char kWineHeader[] = "WINE REGISTRY Version 2";
// The longest name of one key, in characters.
constexpr size_t kMaxKeyNameChars = 255;

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool StartsWith(const std::string& text, size_t at, const char* prefix) {
  return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

size_t SkipBlanks(const std::string& line, size_t at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at;
}
bool OnlyBlanksFrom(const std::string& line, size_t at) {
  return SkipBlanks(line, at) == line.size();
}

// From just after an opening quote or bracket: the position after the unescaped `end`, or npos
// when the line ends first. A backslash escapes the character after it.
size_t SkipEscaped(const std::string& line, size_t at, char end) {
  while (at < line.size()) {
    if (line[at] == end) return at + 1;
    at += line[at] == '\\' ? 2 : 1;
  }
  return std::string::npos;
}

// A key path as the save escapes it (an escaped backslash separates names; \x and octal escapes
// stand for one character; UTF-8 continuation bytes are no character of their own): every name
// from 1 to 255 characters, or the whole path empty (the saved key itself).
bool KeyPathFits(const std::string& path) {
  if (path.empty()) return true;
  size_t chars = 0;
  for (size_t at = 0; at < path.size();) {
    const unsigned char c = static_cast<unsigned char>(path[at]);
    if (c == '\\') {
      const char next = path[at + 1];  // present: the path came from SkipEscaped
      at += 2;
      if (next == '\\') {
        if (chars == 0) return false;
        chars = 0;
        continue;
      }
      if (next == 'x') {
        for (int digits = 0; digits < 4 && at < path.size() && IsHex(path[at]); ++digits) ++at;
      } else if (next >= '0' && next <= '7') {
        for (int digits = 1; digits < 3 && at < path.size() && path[at] >= '0' && path[at] <= '7';
             ++digits)
          ++at;
      }
    } else {
      ++at;
      if (c >= 0x80 && c < 0xC0) continue;
    }
    if (++chars > kMaxKeyNameChars) return false;
  }
  return chars > 0;
}

// "[path] seconds"
bool KeyLine(const std::string& line, size_t at) {
  const size_t end = SkipEscaped(line, at + 1, ']');
  if (end == std::string::npos || !KeyPathFits(line.substr(at + 1, end - at - 2))) return false;
  size_t rest = SkipBlanks(line, end);
  while (rest < line.size() && line[rest] >= '0' && line[rest] <= '9') ++rest;
  return OnlyBlanksFrom(line, rest);
}

enum class HexList { Malformed, Complete, Continues };

// Comma-separated bytes of one or two hex digits, ending the line or continued after a
// backslash on the next.
HexList HexBytes(const std::string& line, size_t at) {
  at = SkipBlanks(line, at);
  if (at == line.size()) return HexList::Complete;  // no bytes at all
  for (;;) {
    if (line[at] == '\\')
      return OnlyBlanksFrom(line, at + 1) ? HexList::Continues : HexList::Malformed;
    size_t digits = 0;
    while (at < line.size() && IsHex(line[at]) && digits < 3) ++at, ++digits;
    if (digits == 0 || digits > 2) return HexList::Malformed;
    at = SkipBlanks(line, at);
    if (at == line.size()) return HexList::Complete;
    if (line[at] == '\\') continue;
    if (line[at] != ',') return HexList::Malformed;
    at = SkipBlanks(line, at + 1);
    if (at == line.size()) return HexList::Malformed;  // a list that stops after its comma
  }
}

// '@' or a quoted name, '=', then the data in one of the forms the save writes.
HexList ValueLine(const std::string& line, size_t at) {
  if (line[at] == '@') {
    ++at;
  } else {
    at = SkipEscaped(line, at + 1, '"');
    if (at == std::string::npos) return HexList::Malformed;
  }
  at = SkipBlanks(line, at);
  if (at == line.size() || line[at] != '=') return HexList::Malformed;
  at = SkipBlanks(line, at + 1);

  for (const char* text : {"\"", "str:\"", "str(2):\"", "str(7):\""}) {
    if (!StartsWith(line, at, text)) continue;
    const size_t end = SkipEscaped(line, at + std::char_traits<char>::length(text), '"');
    return end != std::string::npos && OnlyBlanksFrom(line, end) ? HexList::Complete
                                                                 : HexList::Malformed;
  }
  if (StartsWith(line, at, "dword:")) {
    size_t end = at + 6, digits = 0;
    while (end < line.size() && IsHex(line[end])) ++end, ++digits;
    return digits >= 1 && digits <= 8 && OnlyBlanksFrom(line, end) ? HexList::Complete
                                                                   : HexList::Malformed;
  }
  if (StartsWith(line, at, "hex:")) return HexBytes(line, at + 4);
  if (StartsWith(line, at, "hex(")) {
    size_t end = at + 4, digits = 0;
    while (end < line.size() && IsHex(line[end])) ++end, ++digits;
    if (digits == 0 || digits > 8 || !StartsWith(line, end, "):")) return HexList::Malformed;
    return HexBytes(line, end + 2);
  }
  return HexList::Malformed;
}

}  // namespace

SettingsFileForm FormOf(const std::string& bytes) {
  if (bytes.compare(0, 4, kHiveSignature) == 0) return SettingsFileForm::RegistryHive;
  const size_t header = sizeof kWineHeader - 1;
  if (bytes.compare(0, header, kWineHeader) == 0 &&
      (bytes.compare(header, 1, "\n") == 0 || bytes.compare(header, 2, "\r\n") == 0))
    return SettingsFileForm::WineText;
  return SettingsFileForm::Unknown;
}

bool RegistryHiveWhole(const std::string& bytes) {
  if (bytes.size() < kHiveBaseBlock || bytes.compare(0, 4, kHiveSignature) != 0) return false;
  // XOR of the header's first 127 double words; 0 and ~0 are written as 1 and ~0 - 1.
  uint32_t checksum = 0;
  for (size_t at = 0; at < kHiveChecksumAt; at += 4) checksum ^= LittleEndian32(bytes, at);
  if (checksum == 0xFFFFFFFFu) checksum = 0xFFFFFFFEu;
  if (checksum == 0) checksum = 1;
  if (checksum != LittleEndian32(bytes, kHiveChecksumAt)) return false;
  const uint64_t dataSize = LittleEndian32(bytes, kHiveDataSizeAt);
  return dataSize > 0 && kHiveBaseBlock + dataSize <= bytes.size();
}

bool WineTextWhole(const std::string& bytes) {
  if (FormOf(bytes) != SettingsFileForm::WineText || bytes.back() != '\n') return false;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;

  bool inKey = false, continues = false;
  size_t start = bytes.find('\n') + 1;
  while (start < bytes.size()) {
    const size_t end = bytes.find('\n', start);
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\r') != std::string::npos) return false;

    if (continues) {  // the next line of a value's hex bytes
      const HexList list = HexBytes(line, 0);
      if (list == HexList::Malformed) return false;
      continues = list == HexList::Continues;
      continue;
    }
    const size_t at = SkipBlanks(line, 0);
    if (at == line.size() || line[at] == ';') continue;
    switch (line[at]) {
      case '[':
        if (!KeyLine(line, at)) return false;
        inKey = true;
        break;
      case '@':
      case '"': {
        if (!inKey) return false;
        const HexList value = ValueLine(line, at);
        if (value == HexList::Malformed) return false;
        continues = value == HexList::Continues;
        break;
      }
      case '#':
        if (!inKey && StartsWith(line, at, "#arch=")) {
          const std::string arch = line.substr(at + 6);
          if (arch != "win32" && arch != "win64") return false;
        } else if (inKey && StartsWith(line, at, "#class=")) {
          if (!StartsWith(line, at + 7, "\"")) return false;
          const size_t close = SkipEscaped(line, at + 8, '"');
          if (close == std::string::npos || !OnlyBlanksFrom(line, close)) return false;
        }
        break;  // the others are the load's to judge (a link) or carry no settings (a time)
      default: return false;
    }
  }
  return inKey && !continues;
}

bool SettingsFileWhole(const std::string& bytes) {
  switch (FormOf(bytes)) {
    case SettingsFileForm::RegistryHive: return RegistryHiveWhole(bytes);
    case SettingsFileForm::WineText: return WineTextWhole(bytes);
    default: return false;
  }
}

}  // namespace tool
