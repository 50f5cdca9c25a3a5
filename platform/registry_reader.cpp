#include "platform/registry_reader.h"

#include <cstring>

namespace platform {
namespace {

void CopyBounded(const char* text, char* buffer, size_t bufferSize) {
  if (!buffer || bufferSize == 0) return;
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
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return fallback;
  return static_cast<long>(value);
}

bool ReadRegistryString(HKEY root, const char* keyPath, const char* valueName,
                        const char* fallback, char* buffer, size_t bufferSize) {
  if (!buffer || bufferSize == 0) return false;
  bool ok = false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    // Room for the terminator is kept back: the stored data need not end in one.
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(bufferSize - 1 > 0xFFFFFFF0u ? 0xFFFFFFF0u : bufferSize - 1);
    const LONG rc =
        RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && size < bufferSize) {
      buffer[size] = '\0';
      ok = true;
    }
  }
  if (!ok) CopyBounded(fallback, buffer, bufferSize);
  return ok;
}

}  // namespace platform
