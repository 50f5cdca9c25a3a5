/*
 * Builds the values for a device entry: fixed serial-line settings, a device name chosen by the
 * class, and a port value chosen by the library's file name.
 */
#include "tests/support/device_settings.h"

#include <string>

namespace testco {

std::vector<RegistryValue> StandardDeviceValues(const ServiceLibrary& library, DeviceClass cls) {
  std::vector<RegistryValue> values = {
      RegistryValue::Number("Baudrate", 7),
      RegistryValue::Number("BitLength", 8),
      RegistryValue::Number("HandShake", 0),
      RegistryValue::Number("Parity", 0),
      RegistryValue::Number("Stop", 1),
      RegistryValue::Number("XonXoff", 0),
      RegistryValue::Text("DeviceName",
                          cls == DeviceClass::POSPrinter ? "ThermalReceipt" : "StandardDrawer"),
  };
  const std::string file = library.file;
  // Netivo.dll gets an IP and a numeric Port. Every other library gets a text Port: LPT1 for
  // Parivo.dll, USB for Usbivo.dll, and COM1 for any other.
  if (file == "Netivo.dll") {
    values.push_back(RegistryValue::Text("IP", "127.0.0.1"));
    values.push_back(RegistryValue::Number("Port", 9100));
  } else {
    values.push_back(RegistryValue::Text("Port", file == "Parivo.dll"   ? "LPT1"
                                                 : file == "Usbivo.dll" ? "USB"
                                                                        : "COM1"));
  }
  return values;
}

}  // namespace testco
