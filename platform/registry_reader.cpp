/*
 * Reads one registry value per call, opening the key for querying only and closing it before the
 * data is examined; any failure leaves the caller with its fallback.
 */
#include "platform/registry_reader.h"

#include <cstring>

namespace platform {
namespace {

void CopyBounded(const char* text, char* buffer, size_t bufferSize) {
  if (!buffer || bufferSize == 0) return;
  // At most bufferSize - 1 characters are copied so the terminator always fits: "COM10" into 4
  // bytes gives "COM".
  const size_t length = text ? strnlen(text, bufferSize - 1) : 0;
  if (length) memcpy(buffer, text, length);
  buffer[length] = '\0';
}

}  // namespace

long ReadRegistryDword(HKEY root, const char* keyPath, const char* valueName, long fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return fallback;
  DWORD value = 0;
  DWORD type = REG_NONE;
  DWORD size = sizeof(value);
  const LONG rc =
      RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A value of another type, or of a size other than 4 bytes, counts as missing.
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return fallback;
  return static_cast<long>(value);
}

bool ReadRegistryString(HKEY root, const char* keyPath, const char* valueName, const char* fallback,
                        char* buffer, size_t bufferSize) {
  if (!buffer || bufferSize == 0) return false;
  bool ok = false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    DWORD type = REG_NONE;
    // Clamped so that a buffer size above the DWORD range cannot wrap into a smaller size.
    DWORD size = bufferSize > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<DWORD>(bufferSize);
    const LONG rc =
        RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
      // The stored data need not end in a terminator: end the text where the data ends.
      if (size < bufferSize) {
        buffer[size] = '\0';
        ok = true;
      } else if (size > 0 && buffer[size - 1] == '\0') {
        ok = true;  // the data and its terminator fill the buffer exactly
      }
    }
  }
  // Overwrites whatever partial data a failed query left in the buffer.
  if (!ok) CopyBounded(fallback, buffer, bufferSize);
  return ok;
}

}  // namespace platform
