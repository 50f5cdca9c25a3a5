// The printer's numeric properties by index: which indexes are answered, their values after
// construction, and the rule each write follows.
#include <gtest/gtest.h>

#include "runtime/opos_codes.h"
#include "service/printer_properties.h"

using namespace printer_core;

namespace {

// Each case pairs a property index with the value a freshly constructed object must report, with
// no call made on it first.
TEST(PrinterProperties, ValuesAfterConstruction) {
  struct Case {
    long index;
    long value;
  } cases[] = {
      {PIDX_Claimed, 0},
      {PIDX_ResultCode, 1},
      {PIDX_ServiceObjectVersion, 1014001},
      {PIDX_State, 1},
      {PIDXPtr_CharacterSet, 437},
      {PIDXPtr_MapMode, 1},
      {PIDXPtr_RecLineChars, 42},
      {PIDXPtr_RecLineHeight, 24},
      {PIDXPtr_RecLineSpacing, 30},
      {PIDXPtr_RecLinesToPaperCut, 5},
      {PIDXPtr_RecLineWidth, 512},
      {PIDXPtr_RecSidewaysMaxChars, 69},
      {PIDXPtr_RecSidewaysMaxLines, 17},
      {PIDXPtr_ErrorLevel, 1},
      {PIDXPtr_RotateSpecial, 1},
      {PIDXPtr_PageModeDescriptor, 10},
      {PIDXPtr_PageModePrintDirection, 1},
      {PIDXPtr_PageModeStation, 2},
      {PIDXPtr_CapCoverSensor, 1},
      {PIDXPtr_CapRecBarCode, 1},
      {PIDXPtr_CapRecEmptySensor, 1},
      {PIDXPtr_CapRecLeft90, 1},
      {PIDXPtr_CapRecPapercut, 1},
      {PIDXPtr_CapRecPresent, 1},
      {PIDXPtr_CapRecRight90, 1},
      {PIDXPtr_CapRecUnderline, 1},
      {PIDXPtr_CapTransaction, 1},
      {PIDXPtr_CapRecColor, 1},
      {PIDXPtr_CapRecPageMode, 1},
      {PIDXPtr_CapCharacterSet, 998},
      {PIDXPtr_CapRec2Color, 0},
      {PIDXPtr_CapRecItalic, 0},
      {PIDXPtr_CoverOpen, 0},
      {PIDXPtr_CapRecRotate180, 0},
      {PIDXPtr_CapRecNearEndSensor, 0},
  };
  PrinterProperties p;
  // The streamed index names the failing case, since every case runs through this one assertion.
  for (const Case& c : cases) EXPECT_EQ(c.value, p.Get(c.index)) << "index " << c.index;
}

// Covers gaps inside the handled ranges as well as values far outside them, such as -1 and 99999.
TEST(PrinterProperties, UnhandledIndexesReadZeroAndIgnoreWrites) {
  const long unhandled[] = {0,    2,    10,   12,   15,   500,  502,  505,  8000, 8037, 8038,  8040,
                            8042, 8043, 8051, 8500, 8550, 8551, 8552, 8556, 8557, 8564, 99999, -1};
  PrinterProperties p;
  for (long index : unhandled) {
    EXPECT_FALSE(PrinterProperties::IsHandled(index)) << index;
    // Writing 77 and then reading 0 shows the write was dropped rather than stored.
    p.Set(index, 77);
    EXPECT_EQ(0, p.Get(index)) << index;
  }
  // Neighbours of the gaps are answered, each from a slot of its own.
  const long handled[] = {1,    11,   14,   501,  8001, 8036, 8039, 8041,
                          8044, 8050, 8501, 8549, 8553, 8555, 8558, 8563};
  for (long index : handled) {
    EXPECT_TRUE(PrinterProperties::IsHandled(index)) << index;
    p.Set(index, index * 3);
  }
  // Reading back only after every write has been made shows each index keeps its own slot: a
  // shared slot would return a later value, while here 8001 must still give 24003 after 8563 is
  // written.
  for (long index : handled) EXPECT_EQ(index * 3, p.Get(index)) << index;
}

// SetRuleFor names the rule a write to an index follows; Ignore stands for read-only and unhandled
// indexes alike, such as 1 and 12345.
TEST(PrinterProperties, WriteRulesByIndex) {
  struct Case {
    long index;
    SetRule rule;
  } cases[] = {
      {3, SetRule::DeviceEnabled},
      {4, SetRule::FreezeEvents},
      {11, SetRule::BinaryConversion},
      {13, SetRule::PowerNotify},
      {8001, SetRule::AsyncMode},
      {8005, SetRule::FlagWhenIdle},
      {8002, SetRule::Output},
      {8013, SetRule::Output},
      {8018, SetRule::Output},
      {8047, SetRule::Output},
      {8050, SetRule::Output},
      {8007, SetRule::Store},
      {8011, SetRule::Store},
      {8015, SetRule::Store},
      {8017, SetRule::Store},
      {8020, SetRule::Store},
      {8025, SetRule::Store},
      {8030, SetRule::Store},
      {8036, SetRule::Store},
      {8016, SetRule::RecLineChars},
      {8039, SetRule::Cartridge},
      {8041, SetRule::Cartridge},
      {8044, SetRule::Cartridge},
      {8045, SetRule::MapCharacterSet},
      // Read-only or unhandled: nothing changes, ResultCode included.
      {1, SetRule::Ignore},
      {6, SetRule::Ignore},
      {9, SetRule::Ignore},
      {14, SetRule::Ignore},
      {8003, SetRule::Ignore},
      {8028, SetRule::Ignore},
      {8035, SetRule::Ignore},
      {8504, SetRule::Ignore},
      {12345, SetRule::Ignore},
  };
  // Both sides are cast to int so a failure prints plain numbers for the scoped enum.
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(c.rule), static_cast<int>(SetRuleFor(c.index))) << c.index;
}

// Supported widths 33, 40, 42 and 56 pass through unchanged; 41 and non-positive input give 42,
// while 43, 48 and 64 give 56.
TEST(PrinterProperties, RecLineCharsTakesASupportedWidth) {
  const long cases[][2] = {{33, 33}, {40, 40}, {42, 42}, {56, 56}, {0, 42},
                           {-5, 42}, {41, 42}, {43, 56}, {48, 56}, {64, 56}};
  // Each pair gives the requested width first and the expected result second.
  for (const auto& c : cases) EXPECT_EQ(c[1], MapRecLineChars(c[0])) << c[0];
}

// Zero gives 0, and any nonzero input tried here, positive or negative, gives 2000.
TEST(PrinterProperties, CartridgeAnswers) {
  EXPECT_EQ(0, CartridgeResult(0));
  EXPECT_EQ(2000, CartridgeResult(1));
  EXPECT_EQ(2000, CartridgeResult(-1));
}

}  // namespace
