// CutPaper with the drawer and logo rules, page mode and its properties, rotation refusals, at
// the printer.
#include <string>

#include "tests/printer-text/text_e2e_fixture.h"

using namespace testco;

namespace text_e2e {
namespace {

struct CutCase {
  const char* what;
  PrinterConfig config;
  bool drawerOpenAtClaim;  // the sensor reads open when the printer is claimed
  long percentage;
  const char* cut;            // hex sent by CutPaper
  const char* translatedCut;  // hex sent by PrintNormal("ESC|P")
};

PrinterConfig Config(const char* name, long drawerOpen, long cutMethod, long topLogo,
                     long topLogoAlign) {
  PrinterConfig c;
  c.deviceName = name;
  c.drawerOpen = drawerOpen;
  c.cutMethod = cutMethod;
  c.topLogo = topLogo;
  c.topLogoAlign = topLogoAlign;
  return c;
}

// Each configuration is read at open: one open, claim and enable per case.
TEST_F(TextE2E, CutPaperFollowsThePrinterTheDrawerRuleAndTheTopLogo) {
  const CutCase cases[] = {
      {"feed to the cutter", Config("ThermalReceipt", 0, 0, 0, 0), false, 90, "0D 0A 1D 56 42 00",
       "1B 6D"},
      {"cut at once", Config("ThermalReceipt", 0, 1, 0, 0), false, 50, "1B 6D", "1B 6D"},
      {"five feeds first", Config("ThermalReceipt", 0, 2, 0, 0), false, 100, "0A 0A 0A 0A 0A 1B 6D",
       "1B 33 3C 0A 0A 0A 0A 0A 1B 6D"},
      {"drawer pulse, drawer closed", Config("ThermalReceipt", 1024, 2, 0, 0), false, 100,
       "1B 70 30 64 C8 1B 6D", "1B 6D 1B 70 30 64 C8"},
      {"no pulse while the drawer is open", Config("ThermalReceipt", 1024, 2, 0, 0), true, 100,
       "1B 6D", "1B 6D"},
      {"top logo right", Config("ThermalReceipt", 0, 1, 3, 2), false, 100,
       "1B 6D 1B 61 32 1C 70 03 30 1B 61 30", "1B 6D 1B 61 32 1C 70 03 30 1B 61 30"},
      {"impact full cut", Config("DotPrint30", 0, 0, 0, 0), false, 100, "1B 69", nullptr},
      {"impact partial cut with the logo", Config("DotPrint30", 0, 0, 1, 0), false, 50,
       "1B 6D 1B 61 30 1C 70 01 30 1B 61 30", nullptr},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    Configure(c.config);
    const bool impact = c.config.deviceName.compare(0, 8, "DotPrint") == 0;
    ASSERT_TRUE(Sim().Do(impact ? "set model impact" : "set model thermal"));
    ASSERT_TRUE(Sim().Do(c.drawerOpenAtClaim ? "set drawer open" : "set drawer closed"));
    // The drawer keeps its state through the case: the cut's own pulse would open it, and the
    // translated cut after it would then follow whenever the object happened to read that.
    ASSERT_TRUE(Sim().Do("set jam on"));
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co);
    EXPECT_EQ(0, Call(co, "CutPaper", {L(c.percentage)}));
    ExpectExactly(co, Bytes(c.cut));
    if (c.translatedCut) {
      EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S("\x1B|P")}));
      ExpectExactly(co, Bytes(std::string(kResetA) + " 1B 33 3C " + c.translatedCut));
    }
    EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
    ASSERT_TRUE(Sim().Do("set jam off"));
    ASSERT_TRUE(Sim().Do("set drawer closed"));
  }
}

// A cut that cannot be made is reported as such, and the logo that belongs to it is not sent.
TEST_F(TextE2E, CutPaperReportsAFailedCut) {
  if (!RigBehaviour().syncOutputChecksStatus)
    GTEST_SKIP() << "this library writes without asking for the status (OutputE2E covers it)";
  Configure(Config("ThermalReceipt", 0, 1, 2, 1));
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  ASSERT_TRUE(Sim().Do("set cover open"));
  ASSERT_TRUE(co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>&) { return co.GetPropertyNumber(8003) == 1; }, 5000));
  EXPECT_EQ(114, Call(co, "CutPaper", {L(100)}));
  EXPECT_EQ(201, co.GetPropertyNumber(kResultCodeExtended));
  ASSERT_TRUE(Sim().Do("set cover closed"));
  ASSERT_TRUE(co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>&) { return co.GetPropertyNumber(8003) == 0; }, 5000));
  ExpectExactly(co, "");
  co.SetPropertyNumber(3, 0);
  EXPECT_EQ(105, Call(co, "CutPaper", {L(100)}));
  ExpectExactly(co, "");
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
}

TEST_F(TextE2E, PageModeAndItsPropertiesAtThePrinter) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  struct Control {
    long control, result;
    const char* sent;
  } controls[] = {
      {1, 0, "1B 4C"}, {2, 0, "1B 0C"}, {3, 0, "1B 0C 1B 53"}, {4, 0, "18"}, {9, 106, ""},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(c.result, Call(co, "PageModePrint", {L(c.control)}));
    ExpectExactly(co, Bytes(c.sent));
  }
  EXPECT_EQ(0, Call(co, "ClearPrintArea", {}));
  ExpectExactly(co, Bytes("18"));

  // Taken while enabled, as an application positions the page after enabling. A value that is
  // not taken leaves the property as it was.
  constexpr bool kKept = false, kTaken = true;
  struct Setter {
    long index, value;
    const char* sent;
    bool taken;
  } setters[] = {
      {kPageModeVerticalPosition, 100, "1D 24 89 05", kTaken},
      {kPageModeVerticalPosition, 832, "1D 24 10 2E", kTaken},
      {kPageModeVerticalPosition, 833, "", kKept},
      {kPageModeHorizontalPosition, 512, "1B 24 58 1C", kTaken},
      {kPageModeHorizontalPosition, 600, "", kKept},
      {kPageModeHorizontalPosition, -1, "", kKept},
      {kPageModePrintDirection, 4, "", kTaken},
      {kPageModePrintDirection, 5, "", kKept},
      {kPageModeStation, 1, "", kKept},
  };
  for (const Setter& s : setters) {
    SCOPED_TRACE(std::to_string(s.index) + " = " + std::to_string(s.value));
    const long before = co.GetPropertyNumber(s.index);
    co.SetPropertyNumber(s.index, s.value);
    EXPECT_EQ(0, co.GetPropertyNumber(kResultCode));
    EXPECT_EQ(s.taken ? s.value : before, co.GetPropertyNumber(s.index));
    ExpectExactly(co, Bytes(s.sent));
  }
  co.SetPropertyString(kPageModePrintArea, "0,0,100,100");
  EXPECT_EQ(0, co.GetPropertyNumber(kResultCode));
  EXPECT_EQ("0,0,0,0", co.GetPropertyString(kPageModePrintArea));

  // Disabled: the methods refuse, the setters still position.
  co.SetPropertyNumber(3, 0);
  EXPECT_EQ(105, Call(co, "PageModePrint", {L(1)}));
  EXPECT_EQ(105, Call(co, "ClearPrintArea", {}));
  co.SetPropertyNumber(kPageModeVerticalPosition, 0);
  EXPECT_EQ(0, co.GetPropertyNumber(kResultCode));
  ExpectExactly(co, Bytes("1D 24 00 00"));
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
  co.SetPropertyNumber(kPageModeVerticalPosition, 0);
  EXPECT_EQ(103, co.GetPropertyNumber(kResultCode));
  co.SetPropertyString(kPageModePrintArea, "0,0,1,1");
  EXPECT_EQ(103, co.GetPropertyNumber(kResultCode));
}

TEST_F(TextE2E, RotatePrintRefusalsSendNothing) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  struct Case {
    long station, rotation;
  } cases[] = {{1, 258}, {2, 259}, {2, 258 | 0x1000}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    EXPECT_EQ(106, Call(co, "RotatePrint", {L(c.station), L(c.rotation)}));
  }
  ExpectExactly(co, "");
  EXPECT_EQ(0, Call(co, "RotatePrint", {L(2), L(257)}));
  ExpectExactly(co, Bytes("1B 4C 1B 54 33"));
  // A long line: 80 columns, the page limited to RecSidewaysMaxChars (69).
  EXPECT_EQ(0, Call(co, "PrintNormal", {L(2), S(std::string(80, 'w') + "\n")}));
  EXPECT_EQ(0, Call(co, "RotatePrint", {L(2), L(1)}));
  ExpectExactly(co, Bytes(std::string(kResetA) + " " + Hex(std::string(80, 'w')) + " 0A " +
                          kResetA + " 1B 57 00 00 00 00 00 02 78 06 1B 0C 1B 53"));
  co.SetPropertyNumber(3, 0);
  EXPECT_EQ(105, Call(co, "RotatePrint", {L(2), L(258)}));
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));

  // An impact printer cannot rotate, unless the library rotates on every printer.
  PrinterConfig impact;
  impact.deviceName = "DotPrint30";
  Configure(impact);
  ASSERT_TRUE(Sim().Do("set model impact"));
  ControlObject dot(DeviceClass::POSPrinter);
  OpenClaimEnable(dot);
  if (RigBehaviour().rotatesOnImpact) {
    EXPECT_EQ(0, Call(dot, "RotatePrint", {L(2), L(257)}));
    ExpectExactly(dot, Bytes("1B 4C 1B 54 33"));
  } else {
    EXPECT_EQ(106, Call(dot, "RotatePrint", {L(2), L(258)}));
    ExpectExactly(dot, "");
  }
  EXPECT_EQ(0, Call(dot, "ReleaseDevice", {}));
}

}  // namespace
}  // namespace text_e2e
