// The CashDrawer settings record and how OpenService fills it from the device's registry key,
// through one table of rules per deliverable. Portable: the registry is reached through a
// SettingsSource.
#pragma once

#include <string>

#include "runtime/settings_rules.h"
#include "transport/port/port_address.h"

namespace drawer {

constexpr const char kDrawerClassKey[] = "SOFTWARE\\OLEforRetail\\ServiceOPOS\\CashDrawer";

struct DrawerSettings {
  std::string Port;  // the port name given to InitPort (serial, USB, parallel)
  long Baudrate = 0, BitLength = 0, Parity = 0, Stop = 0, XonXoff = 0, HandShake = 0;
  long InputBuf = 1024, OutputBuf = 1024, InputSleep = 24;
  long ConnectorPinNo = 0, OpenLevel = 1, PulseOnTime = 1, PulseOffTime = 1;
  long DrawerClose = 1024;  // 0: the sensor is never asked and the drawer counts as closed
  // Network build: the printer's address and TCP port.
  std::string IP;
  long TcpPort = 0;
  // USB build: serial tag of the printer to open; 0 accepts any.
  long USBSerialNumber = 0;
  std::string DeviceName;
};

// Reads `kind`'s list in order into *settings: 0, or 104 at the first missing required value
// (its name in `failedValue` when given).
long ReadDrawerSettings(opos_runtime::SettingsSource& deviceKey, opos_runtime::TransportKind kind,
                        DrawerSettings* settings, std::string* failedValue = nullptr);

// Where the drawer's printer is, for the port.
PortAddress AddressOf(const DrawerSettings& settings);

}  // namespace drawer
