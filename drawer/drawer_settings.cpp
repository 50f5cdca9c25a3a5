#include "drawer/drawer_settings.h"

namespace drawer {
namespace {

using opos_runtime::TransportKind;
using namespace opos_runtime::rules;
using Rule = ValueRule<DrawerSettings>;

// What every build reads of the drawer itself.
constexpr Rule kPin = Plain("ConnectorPinNo", 0, &DrawerSettings::ConnectorPinNo);
constexpr Rule kOpenLevel = Plain("OpenLevel", 1, &DrawerSettings::OpenLevel);
constexpr Rule kPulseOn = Plain("PulseOnTime", 1, &DrawerSettings::PulseOnTime);
constexpr Rule kPulseOff = Plain("PulseOffTime", 1, &DrawerSettings::PulseOffTime);
constexpr Rule kDeviceName = Text("DeviceName", &DrawerSettings::DeviceName);

constexpr Rule kSerial[] = {
    Required("Baudrate", &DrawerSettings::Baudrate),
    Required("BitLength", &DrawerSettings::BitLength),
    Required("HandShake", &DrawerSettings::HandShake),
    Required("Parity", &DrawerSettings::Parity),
    Required("Stop", &DrawerSettings::Stop),
    Required("XonXoff", &DrawerSettings::XonXoff),
    Text("Port", &DrawerSettings::Port),
    Plain("InputBuf", 1024, &DrawerSettings::InputBuf),
    Plain("OutputBuf", 1024, &DrawerSettings::OutputBuf),
    Plain("InputSleep", 24, &DrawerSettings::InputSleep),
    kPin,
    kOpenLevel,
    kPulseOn,
    kPulseOff,
    Plain("DrawerClose", 1024, &DrawerSettings::DrawerClose),
    kDeviceName,
};

// The parallel build reads the drawer's own buffer values but no line settings; a missing
// DrawerClose reads a sensor, as on the serial line.
constexpr Rule kParallel[] = {
    Text("Port", &DrawerSettings::Port),
    Plain("OutputBuf", 1024, &DrawerSettings::OutputBuf),
    Plain("InputSleep", 24, &DrawerSettings::InputSleep),
    Plain("DrawerClose", 1024, &DrawerSettings::DrawerClose),
    kDeviceName,
    kPin,
    kOpenLevel,
    kPulseOn,
    kPulseOff,
};

// The USB build reads the drawer's own buffer values and the printer's serial tag as well.
constexpr Rule kUsb[] = {
    Text("Port", &DrawerSettings::Port),
    Plain("OutputBuf", 1024, &DrawerSettings::OutputBuf),
    Plain("InputSleep", 24, &DrawerSettings::InputSleep),
    Plain("DrawerClose", 0, &DrawerSettings::DrawerClose),
    kDeviceName,
    kPin,
    kOpenLevel,
    kPulseOn,
    kPulseOff,
    Plain("USBSerialNumber", 1024, &DrawerSettings::USBSerialNumber),
};

// The Ethernet build reads the drawer's own buffer values and no line settings; a missing
// DrawerClose reads a sensor, as on the serial line (an entry without it must not take a
// drawer that never opened as opened).
constexpr Rule kNetwork[] = {
    Text("IP", &DrawerSettings::IP),
    // A port outside 1..65535 or of another type would not be this printer: refused (104).
    Exact("Port", 9100, 1, 65535, &DrawerSettings::TcpPort),
    Plain("OutputBuf", 1024, &DrawerSettings::OutputBuf),
    Plain("InputSleep", 24, &DrawerSettings::InputSleep),
    Plain("DrawerClose", 1024, &DrawerSettings::DrawerClose),
    kDeviceName,
    kPin,
    kOpenLevel,
    kPulseOn,
    kPulseOff,
};

RuleList<DrawerSettings> RulesFor(TransportKind kind) {
  switch (kind) {
    case TransportKind::Network: return ListOf(kNetwork);
    case TransportKind::Usb: return ListOf(kUsb);
    case TransportKind::Parallel: return ListOf(kParallel);
    case TransportKind::Serial: break;
  }
  return ListOf(kSerial);
}

}  // namespace

long ReadDrawerSettings(opos_runtime::SettingsSource& deviceKey, TransportKind kind,
                        DrawerSettings* settings, std::string* failedValue) {
  return ReadRules(deviceKey, RulesFor(kind), settings, failedValue);
}

PortAddress AddressOf(const DrawerSettings& settings) {
  PortAddress a;
  a.name = settings.Port;
  a.baudCode = static_cast<int>(settings.Baudrate);
  a.parity = static_cast<int>(settings.Parity);
  a.stop = static_cast<int>(settings.Stop);
  a.ip = settings.IP;
  a.tcpPort = settings.TcpPort;
  a.usbSerial = settings.USBSerialNumber;
  return a;
}

}  // namespace drawer
