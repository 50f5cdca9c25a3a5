#pragma once
// The OPOS device entries under HKLM\SOFTWARE\OLEforRetail\ServiceOPOS\<class>: reading them as a
// control object does, and writing them as test fixtures.
#include <windows.h>

#include <string>
#include <vector>

namespace testco {

// "SOFTWARE\OLEforRetail\ServiceOPOS\<class>"
std::string OposClassKeyPath(const std::string& deviceClass);

struct DeviceLookup {
  LONG error = ERROR_SUCCESS;  // the registry error that ended the lookup
  bool deviceKeyFound = false;
  bool viaAlias = false;     // the class key had a value named after the device
  std::string physicalName;  // the device key's name
  std::string progId;        // the device key's default value
};

// The control object's path: a value named `deviceName` on the class key is an alias giving the
// physical device key; without one the device key is `deviceName` itself. Its default value is
// the service object's ProgID.
DeviceLookup LookUpDevice(const std::string& deviceClass, const std::string& deviceName);

// A string value, read with the length the registry reports (the stored text need not end in a
// NUL). Returns the registry error; ERROR_INVALID_DATATYPE when the value is not a string.
LONG ReadRegistryText(HKEY key, const char* valueName, std::string* text);

struct RegistryValue {
  static RegistryValue Text(const std::string& name, const std::string& text);
  static RegistryValue Number(const std::string& name, DWORD number);
  std::string name;
  bool isNumber = false;
  std::string text;
  DWORD number = 0;
};

// Fixture writers; each returns the first registry error (ERROR_SUCCESS when all went in).
LONG WriteAlias(const std::string& deviceClass, const std::string& alias,
                const std::string& physicalName);
LONG RemoveAlias(const std::string& deviceClass, const std::string& alias);
// Creates or overwrites the device key; an empty `progId` leaves the default value unset.
LONG WriteDeviceKey(const std::string& deviceClass, const std::string& physicalName,
                    const std::string& progId, const std::vector<RegistryValue>& values);
LONG RemoveDeviceKey(const std::string& deviceClass, const std::string& physicalName);

// An alias and its device key, removed again when the fixture goes.
class DeviceEntryFixture {
 public:
  DeviceEntryFixture(std::string deviceClass, std::string alias, std::string physicalName);
  ~DeviceEntryFixture();
  DeviceEntryFixture(const DeviceEntryFixture&) = delete;
  DeviceEntryFixture& operator=(const DeviceEntryFixture&) = delete;
  LONG Write(const std::string& progId, const std::vector<RegistryValue>& values = {});

 private:
  std::string deviceClass_, alias_, physicalName_;
};

}  // namespace testco
