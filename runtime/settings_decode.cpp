/*
 * Validates raw registry data before it becomes a setting. Text must be of a string type and, up
 * to its first NUL, fit within kMaxSettingText. A number must be a REG_DWORD of exactly four
 * bytes.
 */
#include "runtime/settings_decode.h"

#include <cstring>

namespace opos_runtime {

bool DecodeSettingText(uint32_t type, const void* data, size_t length, std::string* out) {
  if (type != kRegSz && type != kRegExpandSz) return false;
  if (length > 0 && data == nullptr) return false;
  const char* text = static_cast<const char*>(data);
  // The text ends at the first NUL inside the length; with no NUL, the whole length is text. For
  // example, the bytes 'A','B',0,'C' give 2 characters.
  const void* nul = length ? std::memchr(text, '\0', length) : nullptr;
  size_t used = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length;
  if (used > kMaxSettingText) return false;
  out->assign(text, used);
  return true;
}

bool DecodeSettingDword(uint32_t type, const void* data, size_t length, uint32_t* out) {
  if (type != kRegDword || length != 4 || data == nullptr) return false;
  const unsigned char* b = static_cast<const unsigned char*>(data);
  *out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  return true;
}

}  // namespace opos_runtime
