/*
 * Reads and writes OPOS device entries under
 * HKEY_LOCAL_MACHINE\SOFTWARE\OLEforRetail\ServiceOPOS\<class>. A device key, named by its
 * physical name, holds the ProgID as its default value plus its settings. An optional text value
 * on the class key maps an alias to that physical name. LookUpDevice follows the alias once and
 * then reads the ProgID. The writers and DeviceEntryFixture create and remove the same entries;
 * the fixture undoes on destruction what Write made. Errors are the Win32 code of the first
 * registry call that fails.
 */
#include "tests/support/opos_registry.h"

namespace testco {

std::string OposClassKeyPath(const std::string& deviceClass) {
  return "SOFTWARE\\OLEforRetail\\ServiceOPOS\\" + deviceClass;
}

// The first call only sizes the value and the second reads it into a buffer one byte larger, so a
// value stored without a NUL still ends. Only REG_SZ and REG_EXPAND_SZ are accepted, and
// environment strings are not expanded.
LONG ReadRegistryText(HKEY key, const char* valueName, std::string* text) {
  text->clear();
  DWORD type = 0;
  DWORD size = 0;
  LONG err = RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size);
  if (err != ERROR_SUCCESS) return err;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATATYPE;
  std::vector<char> buffer(size + 1, '\0');
  err = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &size);
  if (err != ERROR_SUCCESS) return err;
  // For "COM1" stored with its NUL, size is 5 and the buffer is 6. length is 5 and the scan stops
  // at 4, so the text is "COM1".
  size_t length = size < buffer.size() ? size : buffer.size() - 1;
  // Stop at the first NUL inside the reported length, if there is one.
  size_t end = 0;
  while (end < length && buffer[end] != '\0') ++end;
  text->assign(buffer.data(), end);
  return ERROR_SUCCESS;
}

// If the class key has a value "Printer1" containing "Thermal", the device key opened is "Thermal"
// and viaAlias is set. A missing, empty or non-text value uses deviceName itself. deviceKeyFound
// means the device key opened. An empty default value is reported as ERROR_FILE_NOT_FOUND, like a
// missing ProgID.
DeviceLookup LookUpDevice(const std::string& deviceClass, const std::string& deviceName) {
  DeviceLookup out;
  HKEY classKey = nullptr;
  out.error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, OposClassKeyPath(deviceClass).c_str(), 0, KEY_READ,
                            &classKey);
  if (out.error != ERROR_SUCCESS) return out;
  std::string alias;
  if (ReadRegistryText(classKey, deviceName.c_str(), &alias) == ERROR_SUCCESS && !alias.empty()) {
    out.viaAlias = true;
    out.physicalName = alias;
  } else {
    out.physicalName = deviceName;
  }
  HKEY deviceKey = nullptr;
  out.error = RegOpenKeyExA(classKey, out.physicalName.c_str(), 0, KEY_READ, &deviceKey);
  RegCloseKey(classKey);
  if (out.error != ERROR_SUCCESS) return out;
  out.deviceKeyFound = true;
  out.error = ReadRegistryText(deviceKey, nullptr, &out.progId);
  if (out.error == ERROR_SUCCESS && out.progId.empty()) out.error = ERROR_FILE_NOT_FOUND;
  RegCloseKey(deviceKey);
  return out;
}

RegistryValue RegistryValue::Text(const std::string& name, const std::string& text) {
  RegistryValue v;
  v.name = name;
  v.text = text;
  return v;
}

RegistryValue RegistryValue::Number(const std::string& name, DWORD number) {
  RegistryValue v;
  v.name = name;
  v.isNumber = true;
  v.number = number;
  return v;
}

namespace {

// Creates any missing keys along the path and opens an existing key as it is.
LONG CreateKey(const std::string& path, HKEY* key) {
  return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_READ | KEY_WRITE, nullptr, key, nullptr);
}

// The size includes the terminating NUL that REG_SZ data carries.
LONG SetText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

}  // namespace

LONG WriteAlias(const std::string& deviceClass, const std::string& alias,
                const std::string& physicalName) {
  HKEY key = nullptr;
  LONG err = CreateKey(OposClassKeyPath(deviceClass), &key);
  if (err != ERROR_SUCCESS) return err;
  err = SetText(key, alias.c_str(), physicalName);
  RegCloseKey(key);
  return err;
}

LONG RemoveAlias(const std::string& deviceClass, const std::string& alias) {
  HKEY key = nullptr;
  LONG err = RegOpenKeyExA(HKEY_LOCAL_MACHINE, OposClassKeyPath(deviceClass).c_str(), 0,
                           KEY_SET_VALUE, &key);
  if (err != ERROR_SUCCESS) return err;
  err = RegDeleteValueA(key, alias.c_str());
  RegCloseKey(key);
  return err;
}

// An empty progId leaves any existing default value as it is. Numbers are written as four-byte
// REG_DWORD. Writing stops at the first failing value, and values already written stay.
LONG WriteDeviceKey(const std::string& deviceClass, const std::string& physicalName,
                    const std::string& progId, const std::vector<RegistryValue>& values) {
  HKEY key = nullptr;
  LONG err = CreateKey(OposClassKeyPath(deviceClass) + "\\" + physicalName, &key);
  if (err != ERROR_SUCCESS) return err;
  if (!progId.empty()) err = SetText(key, nullptr, progId);
  for (const RegistryValue& v : values) {
    if (err != ERROR_SUCCESS) break;
    if (v.isNumber) {
      err = RegSetValueExA(key, v.name.c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&v.number), sizeof(v.number));
    } else {
      err = SetText(key, v.name.c_str(), v.text);
    }
  }
  RegCloseKey(key);
  return err;
}

LONG RemoveDeviceKey(const std::string& deviceClass, const std::string& physicalName) {
  // Device keys hold values only, so deleting the key itself is enough.
  return RegDeleteKeyA(HKEY_LOCAL_MACHINE,
                       (OposClassKeyPath(deviceClass) + "\\" + physicalName).c_str());
}

DeviceEntryFixture::DeviceEntryFixture(std::string deviceClass, std::string alias,
                                       std::string physicalName)
    : deviceClass_(std::move(deviceClass)),
      alias_(std::move(alias)),
      physicalName_(std::move(physicalName)) {}

// Removes the alias only when one was given, then the device key. Errors are ignored, so an entry
// that was never written is passed over.
DeviceEntryFixture::~DeviceEntryFixture() {
  if (!alias_.empty()) RemoveAlias(deviceClass_, alias_);
  RemoveDeviceKey(deviceClass_, physicalName_);
}

// The key is written before the alias, so no alias is written when the key fails.
LONG DeviceEntryFixture::Write(const std::string& progId,
                               const std::vector<RegistryValue>& values) {
  LONG err = WriteDeviceKey(deviceClass_, physicalName_, progId, values);
  if (err == ERROR_SUCCESS && !alias_.empty())
    err = WriteAlias(deviceClass_, alias_, physicalName_);
  return err;
}

}  // namespace testco
