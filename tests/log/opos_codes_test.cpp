// The property numbering is long and positional: one entry out of place shifts every later index.
// The expected lists are written out here in the standard's order, independently of the header.
#include "runtime/opos_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks a table of PropertyName entries against the expected names, in order, and checks that
// their indexes run without a gap from `first`; N comes from the array's own type, so it is the
// table's exact length.
template <std::size_t N>
void ExpectSequence(const PropertyName (&table)[N], int32_t first,
                    const std::vector<std::string>& names) {
  // Checked first and fatal, so a table with one entry too many or too few stops here and the loop
  // never reads past the end of `names`.
  ASSERT_EQ(N, names.size());
  for (std::size_t i = 0; i < N; ++i) {
    // Each failure below is labelled with the expected name, which shows where the table went out
    // of place.
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(names[i], table[i].name);
    // Entry i must carry first + i: with first 8001, "ErrorStation" at i = 3 is 8004 and
    // "ErrorLevel" at i = 34 is 8035, the same numbers the lookup test below expects.
    EXPECT_EQ(first + static_cast<int32_t>(i), table[i].index);
  }
}

TEST(OposCodesTest, PrinterNumbersRunFrom8001InTheStandardOrder) {
  // Fifty names, so the printer's numbers are 8001 to 8050 and 8051 is the first that has no name.
  ExpectSequence(kPrinterNumberProperties, 8001,
                 {"AsyncMode",
                  "CharacterSet",
                  "CoverOpen",
                  "ErrorStation",
                  "FlagWhenIdle",
                  "JrnEmpty",
                  "JrnLetterQuality",
                  "JrnLineChars",
                  "JrnLineHeight",
                  "JrnLineSpacing",
                  "JrnLineWidth",
                  "JrnNearEnd",
                  "MapMode",
                  "RecEmpty",
                  "RecLetterQuality",
                  "RecLineChars",
                  "RecLineHeight",
                  "RecLineSpacing",
                  "RecLinesToPaperCut",
                  "RecLineWidth",
                  "RecNearEnd",
                  "RecSidewaysMaxChars",
                  "RecSidewaysMaxLines",
                  "SlpEmpty",
                  "SlpLetterQuality",
                  "SlpLineChars",
                  "SlpLineHeight",
                  "SlpLinesNearEndToEnd",
                  "SlpLineSpacing",
                  "SlpLineWidth",
                  "SlpMaxLines",
                  "SlpNearEnd",
                  "SlpSidewaysMaxChars",
                  "SlpSidewaysMaxLines",
                  "ErrorLevel",
                  "RotateSpecial",
                  "CartridgeNotify",
                  "JrnCartridgeState",
                  "JrnCurrentCartridge",
                  "RecCartridgeState",
                  "RecCurrentCartridge",
                  "SlpPrintSide",
                  "SlpCartridgeState",
                  "SlpCurrentCartridge",
                  "MapCharacterSet",
                  "PageModeDescriptor",
                  "PageModeHorizontalPosition",
                  "PageModePrintDirection",
                  "PageModeStation",
                  "PageModeVerticalPosition"});
}

TEST(OposCodesTest, PrinterCapabilitiesRunFrom8501InTheStandardOrder) {
  // Sixty-three names, so the capabilities run from 8501 to 8563 and 8564 has no name.
  ExpectSequence(kPrinterCapabilityProperties, 8501,
                 {"CapConcurrentJrnRec",
                  "CapConcurrentJrnSlp",
                  "CapConcurrentRecSlp",
                  "CapCoverSensor",
                  "CapJrn2Color",
                  "CapJrnBold",
                  "CapJrnDhigh",
                  "CapJrnDwide",
                  "CapJrnDwideDhigh",
                  "CapJrnEmptySensor",
                  "CapJrnItalic",
                  "CapJrnNearEndSensor",
                  "CapJrnPresent",
                  "CapJrnUnderline",
                  "CapRec2Color",
                  "CapRecBarCode",
                  "CapRecBitmap",
                  "CapRecBold",
                  "CapRecDhigh",
                  "CapRecDwide",
                  "CapRecDwideDhigh",
                  "CapRecEmptySensor",
                  "CapRecItalic",
                  "CapRecLeft90",
                  "CapRecNearEndSensor",
                  "CapRecPapercut",
                  "CapRecPresent",
                  "CapRecRight90",
                  "CapRecRotate180",
                  "CapRecStamp",
                  "CapRecUnderline",
                  "CapSlp2Color",
                  "CapSlpBarCode",
                  "CapSlpBitmap",
                  "CapSlpBold",
                  "CapSlpDhigh",
                  "CapSlpDwide",
                  "CapSlpDwideDhigh",
                  "CapSlpEmptySensor",
                  "CapSlpFullslip",
                  "CapSlpItalic",
                  "CapSlpLeft90",
                  "CapSlpNearEndSensor",
                  "CapSlpPresent",
                  "CapSlpRight90",
                  "CapSlpRotate180",
                  "CapSlpUnderline",
                  "CapCharacterSet",
                  "CapTransaction",
                  "CapJrnCartridgeSensor",
                  "CapJrnColor",
                  "CapRecCartridgeSensor",
                  "CapRecColor",
                  "CapRecMarkFeed",
                  "CapSlpBothSidesPrint",
                  "CapSlpCartridgeSensor",
                  "CapSlpColor",
                  "CapMapCharacterSet",
                  "CapConcurrentPageMode",
                  "CapRecPageMode",
                  "CapSlpPageMode",
                  "CapRecRuledLine",
                  "CapSlpRuledLine"});
}

TEST(OposCodesTest, StringPropertiesRunFromTheirBases) {
  // Twelve names from 1008001, which puts "ErrorString" at i = 4, that is 1008005.
  ExpectSequence(
      kPrinterStringProperties, 1008001,
      {"CharacterSetList", "JrnLineCharsList", "RecLineCharsList", "SlpLineCharsList",
       "ErrorString", "FontTypefaceList", "RecBarCodeRotationList", "SlpBarCodeRotationList",
       "RecBitmapRotationList", "SlpBitmapRotationList", "PageModeArea", "PageModePrintArea"});
  // Four names, 1000001 to 1000004.
  ExpectSequence(
      kCommonStringProperties, 1000001,
      {"CheckHealthText", "DeviceDescription", "DeviceName", "ServiceObjectDescription"});
}

// Common numbers and the drawer's are not one run: 1..14, then 501..505; 1001 and 1501.
TEST(OposCodesTest, NonContiguousIndexesHaveTheirStandardNumbers) {
  struct Case {
    int32_t index;
    const char* name;
  };
  // These go through the lookup rather than through a table. They cover numbers from separate runs
  // (1 to 14, 501 to 505, 1001, 1501) and repeat some printer and string numbers from above, so
  // the lookup and the tables must agree.
  const Case cases[] = {
      {1, "Claimed"},
      {6, "ResultCode"},
      {7, "ResultCodeExtended"},
      {8, "ServiceObjectVersion"},
      {9, "State"},
      {11, "BinaryConversion"},
      {13, "PowerNotify"},
      {14, "PowerState"},
      {501, "CapPowerReporting"},
      {505, "CapUpdateFirmware"},
      {1001, "DrawerOpened"},
      {1501, "CapStatus"},
      {8035, "ErrorLevel"},
      {8004, "ErrorStation"},
      {1008005, "ErrorString"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup returns nullptr for an index with no name, as the last three checks show.
    const char* name = PropertyNameOf(c.index);
    // Fatal, so EXPECT_STREQ never gets a null pointer; the first unknown index ends the test.
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ(c.name, name);
  }
  // These are the first numbers past the ends of three runs: 15 after PowerState's 14, 8051 after
  // the fifty printer numbers, and 8564 after the sixty-three capabilities.
  EXPECT_EQ(nullptr, PropertyNameOf(15));
  EXPECT_EQ(nullptr, PropertyNameOf(8051));
  EXPECT_EQ(nullptr, PropertyNameOf(8564));
}

}  // namespace
