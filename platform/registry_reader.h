#pragma once
// Reads single settings values. A key that cannot be opened or a value that is missing, of
// another type or too large counts as missing. Nothing is created and nothing stays open.
#include <windows.h>

#include <cstddef>

namespace platform {

// A REG_DWORD value of 4 bytes, or `fallback` when there is none.
long ReadRegistryDword(HKEY root, const char* keyPath, const char* valueName, long fallback);

// A REG_SZ or REG_EXPAND_SZ value (not expanded) into buffer, always NUL-terminated, and true.
// When the value is missing or does not fit in bufferSize bytes with its terminator, the buffer
// receives `fallback` (cut to fit; may be null for "") and the result is false.
bool ReadRegistryString(HKEY root, const char* keyPath, const char* valueName, const char* fallback,
                        char* buffer, size_t bufferSize);

}  // namespace platform
