// SettingsSource over one registry key (Windows trees). The key is opened for each read and
// closed again; a key that cannot be opened, a value of another type or size, or a text longer
// than a setting may be, all read as missing.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/settings_rules.h"

namespace opos_runtime {

class RegistrySettingsSource : public SettingsSource {
 public:
  RegistrySettingsSource(HKEY root, std::string keyPath)
      : root_(root), keyPath_(std::move(keyPath)) {}

  bool ReadString(const char* name, std::string* out) override;
  bool ReadDword(const char* name, uint32_t* out) override;
  DwordRead ReadDwordExact(const char* name, uint32_t* out) override;

 private:
  // Raw data of `name` into `buffer`; false when the key or the value cannot be read.
  bool Query(const char* name, DWORD* type, BYTE* buffer, DWORD* size) const;

  HKEY root_;
  std::string keyPath_;
};

}  // namespace opos_runtime
