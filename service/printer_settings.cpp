#include "service/printer_settings.h"

#include <climits>
#include <cstddef>

#include "service/opos_codes.h"

namespace printer_core {
namespace {

enum class Kind { Dword, String };

// How one registry value becomes one field. A value outside [low, high] is replaced by
// `fallback`; the default of a missing value goes through the same check, which is how a
// missing FontType ends as 0 and a missing TopLogoAlign as 1.
struct ValueRule {
  const char* name;
  Kind kind;
  bool required;
  long missing;
  long low;
  long high;
  long fallback;
  long CommInfo::*dword;
  std::string CommInfo::*text;
  int attempts;  // reads of a missing value before giving up
};

constexpr long kAny = LONG_MIN;
constexpr long kAll = LONG_MAX;

constexpr ValueRule Required(const char* name, long CommInfo::*field) {
  return {name, Kind::Dword, true, 0, kAny, kAll, 0, field, nullptr, 1};
}
constexpr ValueRule Text(const char* name, std::string CommInfo::*field, int attempts = 1) {
  return {name, Kind::String, true, 0, 0, 0, 0, nullptr, field, attempts};
}
constexpr ValueRule Plain(const char* name, long missing, long CommInfo::*field) {
  return {name, Kind::Dword, false, missing, kAny, kAll, 0, field, nullptr, 1};
}
constexpr ValueRule Ranged(const char* name, long low, long high, long fallback,
                           long CommInfo::*field) {
  return {name, Kind::Dword, false, 1024, low, high, fallback, field, nullptr, 1};
}

// Values every build reads; the serial build reads QRCode between Logo and TopLogo, the others
// after 1DBarCellSize.
constexpr ValueRule kFontType = Ranged("FontType", 0, 2, 0, &CommInfo::FontType);
constexpr ValueRule kLogo = Ranged("Logo", 0, 1, 0, &CommInfo::Logo);
// The printer supports one 2D-code model, whatever is stored.
constexpr ValueRule kQRCode = {"QRCode", Kind::Dword, false, 204, 204, 204, 204,
                               &CommInfo::QRCode, nullptr, 1};
constexpr ValueRule kTopLogo = Ranged("TopLogo", 0, 6, 0, &CommInfo::TopLogo);
constexpr ValueRule kTopLogoAlign = Ranged("TopLogoAlign", 0, 2, 1, &CommInfo::TopLogoAlign);
constexpr ValueRule k2DBarCellSize = Ranged("2DBarCellSize", 0, 10, 4, &CommInfo::TwoDBarCellSize);
constexpr ValueRule kCutMethod = Ranged("CutMethod", 0, 2, 0, &CommInfo::CutMethod);
constexpr ValueRule kLineFeed = Ranged("LineFeed", 0, 9, 5, &CommInfo::LineFeed);
constexpr ValueRule kResolution = Ranged("Resolution", 0, 2, 0, &CommInfo::Resolution);
// A width of 0 or less would reach divisions and buffer sizes later: it reads as the default.
constexpr ValueRule kCustomWidth = {"CustomWidth", Kind::Dword, false, 512, 1, kAll, 512,
                                    &CommInfo::CustomWidth, nullptr, 1};
constexpr ValueRule k1DBarCellSize = Ranged("1DBarCellSize", 0, 6, 2, &CommInfo::OneDBarCellSize);
constexpr ValueRule kOutputBuf = Plain("OutputBuf", 1024, &CommInfo::OutputBuf);
constexpr ValueRule kInputSleep = Plain("InputSleep", 24, &CommInfo::InputSleep);
constexpr ValueRule kDrawerOpen = Plain("DrawerOpen", 1024, &CommInfo::DrawerOpen);
constexpr ValueRule kDeviceName = Text("DeviceName", &CommInfo::DeviceName);

constexpr ValueRule kSerial[] = {
    Required("Baudrate", &CommInfo::Baudrate),
    Required("BitLength", &CommInfo::BitLength),
    Required("HandShake", &CommInfo::HandShake),
    Required("Parity", &CommInfo::Parity),
    Required("Stop", &CommInfo::Stop),
    Required("XonXoff", &CommInfo::XonXoff),
    Text("Port", &CommInfo::Port),
    Plain("InputBuf", 1024, &CommInfo::InputBuf),
    kOutputBuf, kInputSleep, kDrawerOpen,
    kFontType, kLogo, kQRCode, kTopLogo, kTopLogoAlign, k2DBarCellSize, kCutMethod, kLineFeed,
    kResolution, kCustomWidth, k1DBarCellSize, kDeviceName,
};

// The USB build reads the device name a second time when the first read fails.
constexpr ValueRule kUsb[] = {
    Text("Port", &CommInfo::Port),
    kOutputBuf, kInputSleep, kDrawerOpen,
    Plain("USBSerialNumber", 1024, &CommInfo::USBSerialNumber),
    kFontType, kLogo, kTopLogo, kTopLogoAlign, k2DBarCellSize, kCutMethod, kLineFeed,
    kResolution, kCustomWidth, k1DBarCellSize, kQRCode,
    Text("DeviceName", &CommInfo::DeviceName, 2),
};

constexpr ValueRule kNetwork[] = {
    Text("IP", &CommInfo::IP),
    Plain("Port", 9100, &CommInfo::TcpPort),
    kOutputBuf, kInputSleep, kDrawerOpen,
    kFontType, kLogo, kTopLogo, kTopLogoAlign, k2DBarCellSize, kCutMethod, kLineFeed,
    kResolution, kCustomWidth, k1DBarCellSize, kQRCode,
    kDeviceName,
};

constexpr ValueRule kParallel[] = {
    Text("Port", &CommInfo::Port),
    kOutputBuf, kInputSleep, kDrawerOpen,
    kFontType, kLogo, kTopLogo, kTopLogoAlign, k2DBarCellSize, kCutMethod, kLineFeed,
    kResolution, kCustomWidth, k1DBarCellSize, kQRCode,
    kDeviceName,
};

struct RuleList {
  const ValueRule* rules;
  size_t count;
};

template <size_t N>
constexpr RuleList ListOf(const ValueRule (&rules)[N]) {
  return {rules, N};
}

RuleList RulesFor(TransportKind kind) {
  switch (kind) {
    case TransportKind::Usb: return ListOf(kUsb);
    case TransportKind::Network: return ListOf(kNetwork);
    case TransportKind::Parallel: return ListOf(kParallel);
    case TransportKind::Serial: break;
  }
  return ListOf(kSerial);
}

// Stored values are signed 32-bit numbers.
long AsSigned(uint32_t raw) {
  return raw > 0x7FFFFFFFu ? static_cast<long>(static_cast<int64_t>(raw) - 0x100000000LL)
                           : static_cast<long>(raw);
}

bool ApplyRule(SettingsSource& source, const ValueRule& rule, CommInfo* info) {
  if (rule.kind == Kind::String) {
    std::string text;
    for (int i = 0; i < rule.attempts; ++i) {
      if (source.ReadString(rule.name, &text)) {
        info->*rule.text = text;
        return true;
      }
    }
    return false;
  }
  uint32_t raw = 0;
  bool found = source.ReadDword(rule.name, &raw);
  long value = found ? AsSigned(raw) : rule.missing;
  if (rule.required) {
    // -1 is the "not there" marker of required numbers, so a stored -1 is refused too.
    if (!found || value == -1) return false;
  }
  if (value < rule.low || value > rule.high) value = rule.fallback;
  info->*rule.dword = value;
  return true;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

long ReadSettings(SettingsSource& deviceKey, TransportKind kind, CommInfo* info,
                  std::string* failedValue) {
  const RuleList list = RulesFor(kind);
  for (size_t i = 0; i < list.count; ++i) {
    if (!ApplyRule(deviceKey, list.rules[i], info)) {
      if (failedValue) *failedValue = list.rules[i].name;
      return OPOS_E_NOSERVICE;
    }
  }
  return 0;
}

std::string DeviceKeyName(SettingsSource& classKey, const std::string& deviceName) {
  std::string alias;
  if (classKey.ReadString(deviceName.c_str(), &alias) && !alias.empty()) return alias;
  return deviceName;
}

std::string DeviceKeyPath(const std::string& keyName) {
  return std::string(kPrinterClassKey) + "\\" + keyName;
}

bool IsThermalPrinter(const std::string& deviceName) {
  return StartsWith(deviceName, "Thermal") || StartsWith(deviceName, "RecPrinter.POSPrinter.");
}

bool IsDotPrint(const std::string& deviceName) { return StartsWith(deviceName, "DotPrint"); }

bool IsDotPrintWithoutCutter(const std::string& deviceName) {
  return StartsWith(deviceName, "DotPrint4");
}

ReceiptSetup DeriveReceiptSetup(const CommInfo& info) {
  ReceiptSetup setup;
  setup.thermal = IsThermalPrinter(info.DeviceName);
  if (!setup.thermal) {
    setup.RecLineChars = 33;
    setup.RecLineWidth = 396;
    setup.impactCaps = true;
    // The check is on the name, not on the printer type: only impact names reach it.
    setup.noPapercut = IsDotPrintWithoutCutter(info.DeviceName);
    return setup;
  }
  bool wide;
  switch (info.Resolution) {
    case 1:
      setup.RecLineWidth = 576;
      wide = true;
      break;
    case 2:
      setup.RecLineWidth = info.CustomWidth;
      wide = info.CustomWidth > 512;
      break;
    default:
      setup.RecLineWidth = 512;
      wide = false;
      break;
  }
  setup.RecLineChars = wide ? 48 : 42;
  setup.PageModeArea = wide ? "576,832" : "512,832";
  return setup;
}

}  // namespace printer_core
