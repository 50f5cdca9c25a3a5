/*
 * Reads a device's settings into CommInfo through one of four rule lists chosen by transport, then
 * derives the receipt geometry and the port address from what was read. Most rules are shared
 * constants placed in each list, so a change to one reaches every transport. DeviceKeyName and
 * DeviceKeyPath pick the key to read: an alias from the class key, joined under kPrinterClassKey.
 * DeriveReceiptSetup and AddressOf only read CommInfo.
 */
#include "service/printer_settings.h"

#include "runtime/opos_codes.h"
#include "transport/protocol/device_model.h"

namespace printer_core {
namespace {

using Rule = opos_runtime::rules::ValueRule<CommInfo>;
using opos_runtime::rules::Exact;
using opos_runtime::rules::kAll;
using opos_runtime::rules::Kind;
using opos_runtime::rules::Plain;
using opos_runtime::rules::Ranged;
using opos_runtime::rules::Required;
using opos_runtime::rules::Text;

// Values every build reads; the serial build reads QRCode between Logo and TopLogo, the others
// after 1DBarCellSize.
constexpr Rule kFontType = Ranged("FontType", 0, 2, 0, &CommInfo::FontType);
constexpr Rule kLogo = Ranged("Logo", 0, 1, 0, &CommInfo::Logo);
// The printer supports one 2D-code model, whatever is stored.
constexpr Rule kQRCode = {"QRCode", Kind::Dword,       false,   204, 204, 204,
                          204,      &CommInfo::QRCode, nullptr, 1};
constexpr Rule kTopLogo = Ranged("TopLogo", 0, 6, 0, &CommInfo::TopLogo);
constexpr Rule kTopLogoAlign = Ranged("TopLogoAlign", 0, 2, 1, &CommInfo::TopLogoAlign);
// The key starts with a digit while the CommInfo field spells it out; renaming the field leaves
// the key string, which is what is read, untouched.
constexpr Rule k2DBarCellSize = Ranged("2DBarCellSize", 0, 10, 4, &CommInfo::TwoDBarCellSize);
constexpr Rule kCutMethod = Ranged("CutMethod", 0, 2, 0, &CommInfo::CutMethod);
constexpr Rule kLineFeed = Ranged("LineFeed", 0, 9, 5, &CommInfo::LineFeed);
constexpr Rule kResolution = Ranged("Resolution", 0, 2, 0, &CommInfo::Resolution);
// A width of 0 or less would reach divisions and buffer sizes later: it reads as the default.
constexpr Rule kCustomWidth = {"CustomWidth",          Kind::Dword, false, 512, 1, kAll, 512,
                               &CommInfo::CustomWidth, nullptr,     1};
constexpr Rule k1DBarCellSize = Ranged("1DBarCellSize", 0, 6, 2, &CommInfo::OneDBarCellSize);
constexpr Rule kOutputBuf = Plain("OutputBuf", 1024, &CommInfo::OutputBuf);
constexpr Rule kInputSleep = Plain("InputSleep", 24, &CommInfo::InputSleep);
constexpr Rule kDrawerOpen = Plain("DrawerOpen", 1024, &CommInfo::DrawerOpen);
constexpr Rule kDeviceName = Text("DeviceName", &CommInfo::DeviceName);

// Only the serial list reads the six line parameters as Required and reads InputBuf.
constexpr Rule kSerial[] = {
    Required("Baudrate", &CommInfo::Baudrate),
    Required("BitLength", &CommInfo::BitLength),
    Required("HandShake", &CommInfo::HandShake),
    Required("Parity", &CommInfo::Parity),
    Required("Stop", &CommInfo::Stop),
    Required("XonXoff", &CommInfo::XonXoff),
    Text("Port", &CommInfo::Port),
    Plain("InputBuf", 1024, &CommInfo::InputBuf),
    kOutputBuf,
    kInputSleep,
    kDrawerOpen,
    kFontType,
    kLogo,
    kQRCode,
    kTopLogo,
    kTopLogoAlign,
    k2DBarCellSize,
    kCutMethod,
    kLineFeed,
    kResolution,
    kCustomWidth,
    k1DBarCellSize,
    kDeviceName,
};

// The USB build reads the device name a second time when the first read fails.
constexpr Rule kUsb[] = {
    Text("Port", &CommInfo::Port),
    kOutputBuf,
    kInputSleep,
    kDrawerOpen,
    Plain("USBSerialNumber", 1024, &CommInfo::USBSerialNumber),
    kFontType,
    kLogo,
    kTopLogo,
    kTopLogoAlign,
    k2DBarCellSize,
    kCutMethod,
    kLineFeed,
    kResolution,
    kCustomWidth,
    k1DBarCellSize,
    kQRCode,
    Text("DeviceName", &CommInfo::DeviceName, 2),
};

// Here Port is a number filled into TcpPort, while the other lists read Port as text into Port.
constexpr Rule kNetwork[] = {
    Text("IP", &CommInfo::IP),
    // A port outside 1..65535 or of another type would not be this printer: refused (104).
    Exact("Port", 9100, 1, 65535, &CommInfo::TcpPort),
    kOutputBuf,
    kInputSleep,
    kDrawerOpen,
    kFontType,
    kLogo,
    kTopLogo,
    kTopLogoAlign,
    k2DBarCellSize,
    kCutMethod,
    kLineFeed,
    kResolution,
    kCustomWidth,
    k1DBarCellSize,
    kQRCode,
    kDeviceName,
};

// The same common values as kNetwork, with a text Port in place of IP and the numeric port.
constexpr Rule kParallel[] = {
    Text("Port", &CommInfo::Port),
    kOutputBuf,
    kInputSleep,
    kDrawerOpen,
    kFontType,
    kLogo,
    kTopLogo,
    kTopLogoAlign,
    k2DBarCellSize,
    kCutMethod,
    kLineFeed,
    kResolution,
    kCustomWidth,
    k1DBarCellSize,
    kQRCode,
    kDeviceName,
};

// Serial breaks out to the fallback, so any TransportKind value the switch does not list also gets
// the serial rules.
opos_runtime::rules::RuleList<CommInfo> RulesFor(opos_runtime::TransportKind kind) {
  switch (kind) {
    case opos_runtime::TransportKind::Usb: return opos_runtime::rules::ListOf(kUsb);
    case opos_runtime::TransportKind::Network: return opos_runtime::rules::ListOf(kNetwork);
    case opos_runtime::TransportKind::Parallel: return opos_runtime::rules::ListOf(kParallel);
    case opos_runtime::TransportKind::Serial: break;
  }
  return opos_runtime::rules::ListOf(kSerial);
}

}  // namespace

// Any nonzero result from ReadRules, whatever its code, becomes OPOS_E_NOSERVICE, and 0 passes
// through as 0. failedValue goes to ReadRules unchanged.
long ReadSettings(opos_runtime::SettingsSource& deviceKey, opos_runtime::TransportKind kind,
                  CommInfo* info, std::string* failedValue) {
  return opos_runtime::rules::ReadRules(deviceKey, RulesFor(kind), info, failedValue) == 0
             ? 0
             : OPOS_E_NOSERVICE;
}

std::string DeviceKeyName(opos_runtime::SettingsSource& classKey, const std::string& deviceName) {
  std::string alias;
  // A value stored under the device name in the class key is an alias and replaces it; a failed
  // read or an empty alias leaves the device name.
  if (classKey.ReadString(deviceName.c_str(), &alias) && !alias.empty()) return alias;
  return deviceName;
}

std::string DeviceKeyPath(const std::string& keyName) {
  // Joins with one backslash; keyName is used exactly as given.
  return std::string(kPrinterClassKey) + "\\" + keyName;
}

ReceiptSetup DeriveReceiptSetup(const CommInfo& info) {
  ReceiptSetup setup;
  setup.thermal = escpos::IsThermal(info.DeviceName);
  // An impact name fixes 33 characters on 396 dots and returns before Resolution is read, leaving
  // PageModeArea as ReceiptSetup starts it.
  if (!setup.thermal) {
    setup.RecLineChars = 33;
    setup.RecLineWidth = 396;
    setup.impactCaps = true;
    // The check is on the name, not on the printer type: only impact names reach it.
    setup.noPapercut = escpos::IsDotPrintWithoutCutter(info.DeviceName);
    return setup;
  }
  bool wide;
  switch (info.Resolution) {
    case 1:
      setup.RecLineWidth = 576;
      wide = true;
      break;
    case 2:
      // With CustomWidth 640, the line is 640 dots and wide is true, so 48 characters and area
      // "576,832". With 512, wide is false, so 42 characters and "512,832".
      setup.RecLineWidth = info.CustomWidth;
      wide = info.CustomWidth > 512;
      break;
    // Resolution 0, and any value other than 1 and 2, reads as 512 dots.
    default:
      setup.RecLineWidth = 512;
      wide = false;
      break;
  }
  setup.RecLineChars = wide ? 48 : 42;
  setup.PageModeArea = wide ? "576,832" : "512,832";
  return setup;
}

// Copies the serial, network and USB fields alike whatever the transport; baud, parity and stop
// are narrowed to int.
PortAddress AddressOf(const CommInfo& info) {
  PortAddress a;
  a.name = info.Port;
  a.baudCode = static_cast<int>(info.Baudrate);
  a.parity = static_cast<int>(info.Parity);
  a.stop = static_cast<int>(info.Stop);
  a.ip = info.IP;
  a.tcpPort = info.TcpPort;
  a.usbSerial = info.USBSerialNumber;
  return a;
}

}  // namespace printer_core
