#pragma once
// SETUPAPI.DLL, loaded when the USB line first looks for its printer: the device paths of the
// present USB printing-support interfaces, in enumeration order.
#include <string>
#include <vector>

namespace usb {

// Loads the library and its four entry points once per process; false when any is missing.
bool LoadSetupApi();
// The present interfaces of the printing-support class. An interface whose detail cannot be
// read is passed over.
std::vector<std::string> ListPrinterInterfaces();
// usb::OsKind of the running system.
int GetOSKind();

}  // namespace usb
