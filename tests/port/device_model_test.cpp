// What the configured device name decides, for the printer, the drawer and the ports alike.
#include <gtest/gtest.h>

#include "transport/protocol/device_model.h"

namespace {

TEST(DeviceModel, ByDeviceNamePrefix) {
  struct Case {
    const char* name;
    bool drawer;
    bool thermal;
    bool dotPrint;
    bool noCutter;
  };
  const Case cases[] = {
      {"Thermal", false, true, false, false},
      {"ThermalP-80", false, true, false, false},
      {"RecPrinter.POSPrinter.", false, true, false, false},
      {"RecPrinter.POSPrinter.SO", false, true, false, false},
      {"RecPrinter.POSPrinter", false, false, false, false},  // shorter than the prefix
      {"thermal", false, false, false, false},
      {"Therm", false, false, false, false},
      {"", false, false, false, false},
      {"DotPrint30", false, false, true, false},
      {"DotPrint4", false, false, true, true},
      {"DotPrint45", false, false, true, true},
      {"DotPrin", false, false, false, false},
      {"Standard", true, false, false, false},
      {"Standard.CashDrawer.SO", true, false, false, false},
      {"StandardX", true, false, false, false},
      {"standard", false, false, false, false},  // case-sensitive: a printer
      {"Standar", false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.drawer, escpos::IsDrawerSide(c.name)) << c.name;
    EXPECT_EQ(c.thermal, escpos::IsThermal(c.name)) << c.name;
    EXPECT_EQ(c.dotPrint, escpos::IsDotPrint(c.name)) << c.name;
    EXPECT_EQ(c.noCutter, escpos::IsDotPrintWithoutCutter(c.name)) << c.name;
  }
  // The model whose network writes wait for the printer: the whole ten-character prefix.
  for (const char* name : {"DotPrint30", "DotPrint30-II"})
    EXPECT_TRUE(escpos::IsDotPrint30(name)) << name;
  for (const char* name : {"DotPrint3", "DotPrint4", "DotPrint", "dotPrint30", "Thermal"})
    EXPECT_FALSE(escpos::IsDotPrint30(name)) << name;
}

}  // namespace
