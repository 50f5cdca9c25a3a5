/*
 * Builds the registry values of device entries that point a library's serial build at this run's
 * simulated printer. The COM port comes from the environment, and the drawer entry is the line
 * settings plus the drawer's own numbers.
 */
#include "tests/support/sim_device_values.h"

#include <cstdlib>

namespace testco {

std::string SimComName() {
  const char* p = std::getenv("ESCPOS_SIM_PORT");
  // An unset ESCPOS_SIM_PORT gives an empty name rather than a null, so the Port text value is
  // then written empty.
  return p ? p : "";
}

std::vector<RegistryValue> SimLineValues(DWORD baudCode) {
  return {RegistryValue::Number("Baudrate", baudCode), RegistryValue::Number("BitLength", 8),
          RegistryValue::Number("HandShake", 0),       RegistryValue::Number("Parity", 0),
          RegistryValue::Number("Stop", 1),            RegistryValue::Number("XonXoff", 0),
          RegistryValue::Text("Port", SimComName())};
}

std::vector<RegistryValue> SimDrawerValues(const DrawerSettings& s) {
  // Starts from the default baud code 10, so a drawer entry always runs at the line speed
  // SimLineValues picks by default. Each setting is then stored as a DWORD number value.
  std::vector<RegistryValue> v = SimLineValues();
  v.push_back(RegistryValue::Text("DeviceName", "StandardDrawer"));
  v.push_back(RegistryValue::Number("ConnectorPinNo", static_cast<DWORD>(s.pin)));
  v.push_back(RegistryValue::Number("PulseOnTime", static_cast<DWORD>(s.pulseOn)));
  v.push_back(RegistryValue::Number("PulseOffTime", static_cast<DWORD>(s.pulseOff)));
  v.push_back(RegistryValue::Number("DrawerClose", static_cast<DWORD>(s.drawerClose)));
  v.push_back(RegistryValue::Number("OpenLevel", static_cast<DWORD>(s.openLevel)));
  return v;
}

}  // namespace testco
