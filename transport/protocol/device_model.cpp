/*
 * Classifies a configured device name by exact, case-sensitive prefix.
 */
#include "transport/protocol/device_model.h"

namespace escpos {
namespace {
bool StartsWith(const std::string& text, const char* prefix) {
  // compare clamps the length to the text, so a name shorter than the prefix never matches.
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}
}  // namespace

bool IsDrawerSide(const std::string& deviceName) { return StartsWith(deviceName, "Standard"); }

bool IsThermal(const std::string& deviceName) {
  return StartsWith(deviceName, "Thermal") || StartsWith(deviceName, "RecPrinter.POSPrinter.");
}

bool IsDotPrint(const std::string& deviceName) { return StartsWith(deviceName, "DotPrint"); }

// The prefixes overlap: every DotPrint4 or DotPrint30 name is also IsDotPrint.
bool IsDotPrintWithoutCutter(const std::string& deviceName) {
  return StartsWith(deviceName, "DotPrint4");
}

bool IsDotPrint30(const std::string& deviceName) { return StartsWith(deviceName, "DotPrint30"); }

}  // namespace escpos
