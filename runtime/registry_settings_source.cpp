/*
 * Reads named values from one registry key below root_. The key is opened with query rights for
 * each read and closed before decoding. ReadString and ReadDword copy the raw data into a fixed
 * stack buffer through Query and leave the type and size checks to the settings_decode functions.
 * ReadDwordExact opens the key itself, so it can tell an over-long value from a missing one.
 */
#include "runtime/registry_settings_source.h"

#include "runtime/settings_decode.h"

namespace opos_runtime {

bool RegistrySettingsSource::Query(const char* name, DWORD* type, BYTE* buffer, DWORD* size) const {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root_, keyPath_.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  const LONG rc = RegQueryValueExA(key, name, nullptr, type, buffer, size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool RegistrySettingsSource::ReadString(const char* name, std::string* out) {
  // A value over 256 bytes fails the query with ERROR_MORE_DATA. A 256-byte value with no NUL
  // passes the query but is refused by the decoder's length check.
  BYTE buffer[kMaxSettingText + 1] = {};
  DWORD type = REG_NONE;
  DWORD size = sizeof(buffer);
  if (!Query(name, &type, buffer, &size)) return false;
  return DecodeSettingText(type, buffer, size, out);
}

bool RegistrySettingsSource::ReadDword(const char* name, uint32_t* out) {
  BYTE buffer[sizeof(DWORD)] = {};
  DWORD type = REG_NONE;
  DWORD size = sizeof(buffer);
  if (!Query(name, &type, buffer, &size)) return false;
  return DecodeSettingDword(type, buffer, size, out);
}

DwordRead RegistrySettingsSource::ReadDwordExact(const char* name, uint32_t* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root_, keyPath_.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return DwordRead::Missing;
  BYTE buffer[sizeof(DWORD)] = {};
  DWORD type = REG_NONE;
  DWORD size = sizeof(buffer);
  const LONG rc = RegQueryValueExA(key, name, nullptr, &type, buffer, &size);
  RegCloseKey(key);
  // A value longer than four bytes, of any type, is reported apart from a missing one.
  if (rc == ERROR_MORE_DATA) return DwordRead::TooLong;
  if (rc != ERROR_SUCCESS) return DwordRead::Missing;
  // A value of four bytes or fewer that is not a four-byte REG_DWORD, such as a short text, ends
  // as WrongType.
  return DecodeSettingDword(type, buffer, size, out) ? DwordRead::Found : DwordRead::WrongType;
}

}  // namespace opos_runtime
