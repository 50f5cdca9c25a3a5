// The property setters with their commands at the printer, and the methods of features the
// printer does not have.
#include <string>

#include "tests/printer-text/text_e2e_fixture.h"

using namespace testco;

namespace text_e2e {
namespace {

// Every case writes one property on the same enabled object, then checks ResultCode, the value
// read back and the bytes sent. The cases run in order, so a refused write reads back what the
// case before left: 999 is refused and 866 remains. A stored value can differ from the written
// one, as in 48 reading back as 56 and 0 as 42.
TEST_F(TextE2E, EverySetterAnswersStoresAndSendsItsCommand) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  struct Case {
    const char* what;
    long index, value;
    long result;
    const char* sent;  // hex; "" nothing
    // The value GetPropertyNumber gives afterwards, not necessarily the one written.
    long readBack;
  } cases[] = {
      {"code page 1252", kCharacterSet, 1252, 0, "1B 74 10", 1252},
      {"code page 437", kCharacterSet, 437, 0, "1B 74 00", 437},
      {"code page 255", kCharacterSet, 255, 0, "1B 74 FF", 255},
      {"code page 28604", kCharacterSet, 28604, 0, "1B 74 41", 28604},
      {"code page 866", kCharacterSet, 866, 0, "1B 74 11", 866},
      {"not in CharacterSetList", kCharacterSet, 999, 106, "", 866},
      {"RecLineSpacing", kRecLineSpacing, 24, 0, "", 24},
      {"RecLineSpacing back", kRecLineSpacing, 30, 0, "", 30},
      {"RecLineChars 48", kRecLineChars, 48, 0, "", 56},
      {"RecLineChars 41", kRecLineChars, 41, 0, "", 42},
      {"RecLineChars 33", kRecLineChars, 33, 0, "", 33},
      {"RecLineChars 100", kRecLineChars, 100, 0, "", 56},
      {"RecLineChars 0", kRecLineChars, 0, 0, "", 42},
      {"RecLineHeight", kRecLineHeight, 30, 0, "", 30},
      {"RecLineWidth", kRecLineWidth, 400, 0, "", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    co.SetPropertyNumber(c.index, c.value);
    EXPECT_EQ(c.result, co.GetPropertyNumber(kResultCode));
    EXPECT_EQ(c.readBack, co.GetPropertyNumber(c.index));
    // ExpectExactly sends its marker first, so an empty sent value shows that the setter sent
    // nothing. Only the CharacterSet writes reach the printer at once.
    ExpectExactly(co, Bytes(c.sent));
  }
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
}

// MapMode converts the line spacing into the new unit and sets the line's width and height.
TEST_F(TextE2E, MapModeCarriesTheLineSpacingIntoTheNewUnit) {
  // The steps run in order, and each converts the spacing from the unit of the step before: 240 in
  // MapMode 2 becomes 30 in MapMode 1, then 423 in MapMode 4.
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  struct Step {
    long mapMode, result, spacing, width, height;
  } steps[] = {
      {2, 0, 240, 4096, 192},   {1, 0, 30, 512, 24},    {4, 0, 423, 7224, 338},
      {1, 0, 30, 512, 24},      {3, 0, 167, 2844, 133}, {5, 106, 167, 2844, 133},
      {0, 106, 167, 2844, 133},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.mapMode);
    co.SetPropertyNumber(kMapMode, s.mapMode);
    EXPECT_EQ(s.result, co.GetPropertyNumber(kResultCode));
    // Only the last two steps are refused, and both follow the MapMode 3 step, so a refusal leaves
    // MapMode at 3 with spacing, width and height unchanged.
    EXPECT_EQ(s.result == 0 ? s.mapMode : 3, co.GetPropertyNumber(kMapMode));
    EXPECT_EQ(s.spacing, co.GetPropertyNumber(kRecLineSpacing));
    EXPECT_EQ(s.width, co.GetPropertyNumber(kRecLineWidth));
    EXPECT_EQ(s.height, co.GetPropertyNumber(kRecLineHeight));
  }
  // None of the MapMode changes sends a command to the printer.
  ExpectExactly(co, "");
  // While rotated the spacing is the page's: the request is answered and not taken.
  EXPECT_EQ(0, Call(co, "RotatePrint", {L(2), L(258)}));
  co.SetPropertyNumber(kRecLineSpacing, 50);
  EXPECT_EQ(0, co.GetPropertyNumber(kResultCode));
  EXPECT_EQ(167, co.GetPropertyNumber(kRecLineSpacing));
  EXPECT_EQ(0, Call(co, "RotatePrint", {L(2), L(1)}));
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
}

// Each method is called enabled, then disabled, then after the release, and is expected to give
// the code of its column in each state.
TEST_F(TextE2E, MethodsOfAbsentFeaturesRefuseAndSendNothing) {
  ControlObject co(DeviceClass::POSPrinter);
  // These sentinels are passed by reference and must be unchanged afterwards, showing that refused
  // calls wrote nothing back.
  std::string statistics = "kept";
  long firmwareResult = 77;
  struct Method {
    const char* name;
    std::vector<DispatchArg> args;
    long enabled, disabled, unclaimed;
  };
  const std::vector<Method> methods = {
      {"ChangePrintSide", {L(1)}, 106, 105, 105},
      {"MarkFeed", {L(1)}, 106, 105, 105},
      {"ResetStatistics", {S("")}, 106, 105, 105},
      {"RetrieveStatistics", {DispatchArg::StringRef(&statistics)}, 106, 105, 105},
      {"UpdateStatistics", {S("a=1")}, 106, 105, 105},
      {"CompareFirmwareVersion",
       {S("fw.bin"), DispatchArg::LongRef(&firmwareResult)},
       106,
       105,
       105},
      {"UpdateFirmware", {S("fw.bin")}, 106, 105, 105},
      {"DrawRuledLine", {L(2), S("0,100"), L(1), L(1), L(1), L(1)}, 106, 105, 105},
      {"PrintTwoNormal", {L(3), S("a"), S("b")}, 106, 106, 106},
      {"BeginInsertion", {L(1000)}, 106, 106, 103},
      {"BeginRemoval", {L(1000)}, 106, 106, 103},
      {"EndInsertion", {}, 106, 106, 103},
      {"EndRemoval", {}, 106, 106, 103},
  };
  // OpenClaimEnable forgets what the claim and enable sent, so the check below sees only the
  // methods' traffic.
  OpenClaimEnable(co);
  for (const Method& m : methods) EXPECT_EQ(m.enabled, Call(co, m.name, m.args)) << m.name;
  co.SetPropertyNumber(3, 0);
  for (const Method& m : methods) EXPECT_EQ(m.disabled, Call(co, m.name, m.args)) << m.name;
  ExpectExactly(co, "");
  EXPECT_EQ("kept", statistics);
  EXPECT_EQ(77, firmwareResult);
  EXPECT_EQ(0, Call(co, "ReleaseDevice", {}));
  // Without a claim, the insertion and removal methods give 103 while the others keep their
  // disabled code.
  for (const Method& m : methods) EXPECT_EQ(m.unclaimed, Call(co, m.name, m.args)) << m.name;
}

}  // namespace
}  // namespace text_e2e
