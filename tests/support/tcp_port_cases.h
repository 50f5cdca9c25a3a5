#pragma once
// How the Ethernet build's `Port` value is stored, and what OpenService makes of it: a port
// that would be another device's, or a value that is no port at all, is refused (104); only a
// missing value, or one longer than four bytes, means the default 9100.
#include <cstdint>
#include <string>

#include "runtime/settings_rules.h"
#include "tests/support/memory_settings_source.h"

namespace testing_support {

struct TcpPortCase {
  const char* what;
  bool present;
  opos_runtime::DwordRead shape;  // Found: a four-byte REG_DWORD holding `stored`
  uint32_t stored;
  long result;  // OpenService's reading: 0 or 104
  long port;    // the port when read
};

constexpr TcpPortCase kTcpPortCases[] = {
    {"missing", false, opos_runtime::DwordRead::Found, 0, 0, 9100},
    {"9101", true, opos_runtime::DwordRead::Found, 9101, 0, 9101},
    {"1, the lowest", true, opos_runtime::DwordRead::Found, 1, 0, 1},
    {"65535, the highest", true, opos_runtime::DwordRead::Found, 65535, 0, 65535},
    {"0", true, opos_runtime::DwordRead::Found, 0, 104, 0},
    {"65536", true, opos_runtime::DwordRead::Found, 65536, 104, 0},
    {"65536 plus 9100", true, opos_runtime::DwordRead::Found, 65536 + 9100, 104, 0},
    {"-1", true, opos_runtime::DwordRead::Found, 0xFFFFFFFFu, 104, 0},
    {"-9100", true, opos_runtime::DwordRead::Found, static_cast<uint32_t>(-9100), 104, 0},
    {"a short text", true, opos_runtime::DwordRead::WrongType, 0, 104, 0},
    {"two bytes of binary", true, opos_runtime::DwordRead::WrongType, 0, 104, 0},
    {"a 64-bit value", true, opos_runtime::DwordRead::TooLong, 0, 0, 9100},
};

// Puts the case's Port value into `key`.
inline void StorePort(const TcpPortCase& c, MemorySettingsSource& key) {
  key.numbers.erase("Port");
  key.shapes.erase("Port");
  if (!c.present) return;
  key.numbers["Port"] = c.stored;
  if (c.shape != opos_runtime::DwordRead::Found) key.shapes["Port"] = c.shape;
}

}  // namespace testing_support
