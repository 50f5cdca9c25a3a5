#pragma once
// What the configured device name decides: which side of a shared port a service object is on,
// and which kind of printer it drives. Exact, case-sensitive prefixes; the printer, the drawer
// and every port ask here.
#include <string>

namespace escpos {

// A cash drawer: the name begins "Standard". Any other name is on the printer side.
bool IsDrawerSide(const std::string& deviceName);
// A thermal receipt printer: "Thermal..." or "RecPrinter.POSPrinter..."; every other name is an
// impact printer.
bool IsThermal(const std::string& deviceName);
// The impact models whose details differ ("DotPrint..."), and the one without a cutter.
bool IsDotPrint(const std::string& deviceName);
bool IsDotPrintWithoutCutter(const std::string& deviceName);
// The impact model whose network writes wait for the printer to come back ("DotPrint30...").
bool IsDotPrint30(const std::string& deviceName);

}  // namespace escpos
