// The POSPrinter settings record and how OpenService fills it from the device's registry key.
// Portable: the registry is reached through SettingsSource, which the Windows side implements
// over one opened key (see registry_value_decode.h for the checks each read must make).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/settings_rules.h"
#include "transport/port/port_address.h"

namespace printer_core {

constexpr const char kPrinterClassKey[] = "SOFTWARE\\OLEforRetail\\ServiceOPOS\\POSPrinter";

// The settings record, in the order the serial build reads it, followed by what the other
// builds add and the configured device name.
struct CommInfo {
  std::string Port;  // serial/USB/parallel port name given to InitPort
  long Baudrate = 0;
  long BitLength = 0;
  long Parity = 0;
  long Stop = 0;
  long XonXoff = 0;
  long HandShake = 0;
  long InputBuf = 0;
  long OutputBuf = 0;
  long InputSleep = 0;
  long DrawerOpen = 0;
  long FontType = 0;
  long Logo = 0;  // 0: two downloaded slots, 1: twenty stored logos
  long QRCode = 0;
  long TopLogo = 0;
  long TopLogoAlign = 0;
  long TwoDBarCellSize = 0;  // registry value "2DBarCellSize"
  long CutMethod = 0;
  long LineFeed = 0;
  long Resolution = 0;
  long CustomWidth = 0;
  long OneDBarCellSize = 0;  // registry value "1DBarCellSize"
  // Network build: the printer's address and TCP port.
  std::string IP;
  long TcpPort = 0;  // registry value "Port" (a DWORD in that build)
  // USB build: serial tag of the printer to open; 0 accepts any.
  long USBSerialNumber = 0;
  std::string DeviceName;
};

// Reads every value of `kind`'s list in order into *info. Answers 0, or 104 at the first
// missing required value; later values are then not read and earlier ones stay in *info.
// `failedValue`, when given, receives the name of the value that was missing.
long ReadSettings(opos_runtime::SettingsSource& deviceKey, opos_runtime::TransportKind kind,
                  CommInfo* info, std::string* failedValue = nullptr);

// The device key to open for `deviceName`: a non-empty value of that name in the class key
// is an alias naming another device key.
std::string DeviceKeyName(opos_runtime::SettingsSource& classKey, const std::string& deviceName);
std::string DeviceKeyPath(const std::string& keyName);

// Property values that follow from the device name and the settings at OpenService.
// Fields left empty keep the value the object already holds.
struct ReceiptSetup {
  bool thermal = true;
  long RecLineChars = 0;
  long RecLineWidth = 0;
  std::string PageModeArea;  // thermal only
  bool impactCaps = false;   // impact: CapRec2Color 1; CapRecBarCode, CapRecLeft90,
                             // CapRecRight90, RecSidewaysMaxLines, RecSidewaysMaxChars 0
  bool noPapercut = false;   // CapRecPapercut 0
};

ReceiptSetup DeriveReceiptSetup(const CommInfo& info);

// Where the printer is, for the port.
PortAddress AddressOf(const CommInfo& info);

}  // namespace printer_core
