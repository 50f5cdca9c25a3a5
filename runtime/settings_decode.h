// Checks on raw registry data before it becomes a setting: what the Windows-side
// SettingsSource applies to each value it has read. Registry data carries no guarantee of a
// terminating NUL or of the size its type suggests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace opos_runtime {

// Registry value types, numbered as Windows numbers them.
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;

// Longest setting text: the reader's 256-byte buffer less its terminator.
constexpr size_t kMaxSettingText = 255;

// A string setting: only string types; the text ends at the first NUL inside the returned
// length or at that length. Longer texts count as missing, as a read into the 256-byte buffer
// would have failed.
bool DecodeSettingText(uint32_t type, const void* data, size_t length, std::string* out);

// A number setting: only a REG_DWORD of exactly four bytes (little-endian).
bool DecodeSettingDword(uint32_t type, const void* data, size_t length, uint32_t* out);

}  // namespace opos_runtime
