// The printer's property setters: values taken, converted or refused, the
// character set command, and the MapMode conversion of the line values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/setter_properties.h"
#include "tests/output-commands/recording_submitter.h"

namespace {

using escpos::ApplyNumberSetter;
using escpos::SetterContext;
using escpos::SetterOutcome;
using escpos::SetterProperties;
using escpos_test::RecordingSubmitter;
using Sent = std::vector<std::string>;

// Property indexes passed to ApplyNumberSetter; other indexes appear as literals in the cases
// below.
constexpr long kCharacterSet = 8002;
constexpr long kMapMode = 8013;
constexpr long kRecLineChars = 8016;
constexpr long kRecLineSpacing = 8018;
constexpr long kRecCurrentCartridge = 8041;
constexpr long kPowerNotify = 13;

TEST(Setters, RecLineCharsBecomesAWidthThePrinterHas) {
  struct Case {
    long requested, stored;
  };
  // The cases show widths 33, 40, 42 and 56: a request is raised to the nearest of these at or
  // above it (41 to 42, 43 and 48 to 56), capped at 56, and zero or negative gives 42. The answer
  // is 0 either way.
  const Case cases[] = {{48, 56}, {41, 42},  {33, 33}, {40, 40}, {42, 42},
                        {56, 56}, {100, 56}, {0, 42},  {43, 56}, {-5, 42}};
  for (const Case& c : cases) {
    const SetterOutcome outcome =
        ApplyNumberSetter(kRecLineChars, c.requested, SetterProperties{}, SetterContext{});
    EXPECT_EQ(outcome.properties.recLineChars, c.stored) << c.requested;
    EXPECT_EQ(outcome.plan.resultCode, 0);
  }
}

TEST(Setters, CharacterSetSelectsItsCodeTableOrIsRefused) {
  struct Case {
    long value;
    long answer;
    const char* sent;  // "" when nothing is sent
  };
  // Listed sets send 1B 74 with their table number (1252 gives 10, 866 gives 11); others answer
  // 106, send nothing and leave characterSet at 850. 43 and 4370 check that 437 is not matched as
  // a prefix or as part of the text.
  const Case cases[] = {
      {1252, 0, "1B 74 10"}, {437, 0, "1B 74 00"}, {255, 0, "1B 74 FF"}, {28604, 0, "1B 74 41"},
      {866, 0, "1B 74 11"},  {999, 106, ""},       {0, 106, ""},         {-437, 106, ""},
      {4370, 106, ""},       {43, 106, ""},
  };
  for (const Case& c : cases) {
    SetterProperties current;
    current.characterSet = 850;
    const SetterOutcome outcome =
        ApplyNumberSetter(kCharacterSet, c.value, current, SetterContext{});
    RecordingSubmitter printer;
    EXPECT_EQ(printer.Run(outcome.plan), c.answer) << c.value;
    EXPECT_EQ(printer.sent, *c.sent ? Sent{c.sent} : Sent{}) << c.value;
    EXPECT_EQ(outcome.properties.characterSet, c.answer == 0 ? c.value : 850) << c.value;
  }
}

TEST(Setters, CharacterSetAnswersWithTheCommandsResult) {
  // The answer is the 1B 74 submission's own, here 114.
  RecordingSubmitter coverOpen{{114}, {}};
  EXPECT_EQ(coverOpen.Run(
                ApplyNumberSetter(kCharacterSet, 1252, SetterProperties{}, SetterContext{}).plan),
            114);
}

// Entries are compared as numbers, so 43 and 125 match no prefix, and an empty list, an empty
// entry or a number too large to read never match 0.
TEST(Setters, CharacterSetListIsReadAsNumbersNotText) {
  EXPECT_TRUE(escpos::CharacterSetListed(437, "437"));
  EXPECT_TRUE(escpos::CharacterSetListed(1252, "437,1252"));
  EXPECT_FALSE(escpos::CharacterSetListed(43, "437,1252"));
  EXPECT_FALSE(escpos::CharacterSetListed(125, "437,1252"));
  EXPECT_FALSE(escpos::CharacterSetListed(0, ""));
  EXPECT_FALSE(escpos::CharacterSetListed(0, "437,,1252"));
  EXPECT_FALSE(escpos::CharacterSetListed(0, "99999999999999999999"));
}

TEST(Setters, MapModeCarriesLineSpacingAcrossUnits) {
  struct Case {
    long fromMode, spacing, toMode;
    long width, height, newSpacing;
  };
  // recLineWidth and recLineHeight come from the target mode alone, not from the stored 576: mode
  // 1 gives 512 and 24 from any start. recLineSpacing is converted: 30 in mode 1 is 240 in mode 2
  // and 423 in mode 4, and both 423 in mode 4 and 30 in mode 1 give 167 in mode 3. The largest
  // 32-bit value stays put rather than overflowing when scaled by 8.
  const Case cases[] = {
      {1, 30, 2, 4096, 192, 240},
      {2, 240, 1, 512, 24, 30},
      {1, 30, 4, 7224, 338, 423},
      {1, 30, 3, 2844, 133, 167},
      {4, 423, 3, 2844, 133, 167},
      {1, 30, 1, 512, 24, 30},
      {1, 2147483647L, 2, 4096, 192, 2147483647L},  // saturates instead of overflowing
  };
  for (const Case& c : cases) {
    SetterProperties current;
    current.mapMode = c.fromMode;
    current.recLineSpacing = c.spacing;
    current.recLineWidth = 576;
    const SetterOutcome outcome = ApplyNumberSetter(kMapMode, c.toMode, current, SetterContext{});
    EXPECT_EQ(outcome.plan.resultCode, 0);
    EXPECT_EQ(outcome.properties.mapMode, c.toMode);
    EXPECT_EQ(outcome.properties.recLineWidth, c.width) << c.fromMode << "->" << c.toMode;
    EXPECT_EQ(outcome.properties.recLineHeight, c.height) << c.fromMode << "->" << c.toMode;
    EXPECT_EQ(outcome.properties.recLineSpacing, c.newSpacing) << c.fromMode << "->" << c.toMode;
  }
}

// Every refusal is still handled, sends nothing and leaves the seeded properties alone. MapMode
// outside 1 to 4 gives 106; a cartridge setter gives kCartridgeRefused while disabled and 106 for
// values it refuses while enabled; PowerNotify is refused while enabled.
TEST(Setters, RefusalsLeaveEveryPropertyAsItWas) {
  struct Case {
    const char* what;
    long index, value;
    bool enabled;
    long answer;
  };
  const Case cases[] = {
      {"MapMode 0", kMapMode, 0, false, 106},
      {"MapMode 5", kMapMode, 5, false, 106},
      {"cartridge 1 while disabled", kRecCurrentCartridge, 1, false, escpos::kCartridgeRefused},
      {"cartridge 0 while enabled", kRecCurrentCartridge, 0, true, 106},
      {"journal cartridge while enabled", 8039, 0, true, 106},
      {"slip cartridge 2", 8044, 2, false, escpos::kCartridgeRefused},
      {"PowerNotify while enabled", kPowerNotify, 1, true, 106},
  };
  for (const Case& c : cases) {
    SetterProperties current;
    current.mapMode = 2;
    current.recLineSpacing = 240;
    current.powerNotify = 1;
    current.powerState = 2001;
    SetterContext context;
    context.enabled = c.enabled;
    const SetterOutcome outcome = ApplyNumberSetter(c.index, c.value, current, context);
    EXPECT_TRUE(outcome.handled) << c.what;
    EXPECT_EQ(outcome.plan.resultCode, c.answer) << c.what;
    EXPECT_TRUE(outcome.plan.steps.empty()) << c.what;
    EXPECT_EQ(outcome.properties.mapMode, 2) << c.what;
    EXPECT_EQ(outcome.properties.recLineSpacing, 240) << c.what;
    EXPECT_EQ(outcome.properties.powerNotify, 1) << c.what;
    EXPECT_EQ(outcome.properties.powerState, 2001) << c.what;
  }
}

TEST(Setters, StateDependentValues) {
  // With sidewaysMode 1 the spacing request answers 0 but the default 30 stays; unrotated, 50 is
  // stored.
  SetterContext rotated;
  rotated.sidewaysMode = 1;
  const SetterOutcome whileRotated =
      ApplyNumberSetter(kRecLineSpacing, 50, SetterProperties{}, rotated);
  EXPECT_EQ(whileRotated.plan.resultCode, 0);
  EXPECT_EQ(whileRotated.properties.recLineSpacing, 30) << "rotated: the old spacing stays";
  EXPECT_EQ(ApplyNumberSetter(kRecLineSpacing, 50, SetterProperties{}, SetterContext{})
                .properties.recLineSpacing,
            50);

  // Cartridge 0 is accepted while not enabled.
  EXPECT_EQ(ApplyNumberSetter(kRecCurrentCartridge, 0, SetterProperties{}, SetterContext{})
                .plan.resultCode,
            0);

  SetterProperties online;
  online.powerNotify = 1;
  online.powerState = 2001;
  // Turning PowerNotify off sets powerState from 2001 to 2000; turning it on leaves the default
  // 2000.
  const SetterOutcome powerOff = ApplyNumberSetter(kPowerNotify, 0, online, SetterContext{});
  EXPECT_EQ(powerOff.plan.resultCode, 0);
  EXPECT_EQ(powerOff.properties.powerNotify, 0);
  EXPECT_EQ(powerOff.properties.powerState, 2000);
  const SetterOutcome powerOn =
      ApplyNumberSetter(kPowerNotify, 1, SetterProperties{}, SetterContext{});
  EXPECT_EQ(powerOn.properties.powerNotify, 1);
  EXPECT_EQ(powerOn.properties.powerState, 2000) << "unchanged until the status says otherwise";
}

TEST(Setters, PlainValuesAreStoredAndOtherIndexesAreNotHandled) {
  struct Case {
    long index;
    // A member pointer lets one table check that each index stores 7777 into its own field without
    // sending anything.
    long SetterProperties::*member;
  };
  const Case cases[] = {
      {8001, &SetterProperties::asyncMode},        {8007, &SetterProperties::jrnLetterQuality},
      {8008, &SetterProperties::jrnLineChars},     {8009, &SetterProperties::jrnLineHeight},
      {8010, &SetterProperties::jrnLineSpacing},   {8011, &SetterProperties::jrnLineWidth},
      {8015, &SetterProperties::recLetterQuality}, {8017, &SetterProperties::recLineHeight},
      {8020, &SetterProperties::recLineWidth},     {8036, &SetterProperties::rotateSpecial},
  };
  for (const Case& c : cases) {
    const SetterOutcome outcome =
        ApplyNumberSetter(c.index, 7777, SetterProperties{}, SetterContext{});
    EXPECT_EQ(outcome.properties.*c.member, 7777) << c.index;
    EXPECT_EQ(outcome.plan.resultCode, 0) << c.index;
    EXPECT_TRUE(outcome.plan.steps.empty()) << c.index;
  }
  // Indexes outside the setter's set return handled false and no steps.
  for (long index : {11L, 8003L, 8019L, 8047L}) {
    const SetterOutcome outcome = ApplyNumberSetter(index, 1, SetterProperties{}, SetterContext{});
    EXPECT_FALSE(outcome.handled) << index;
    EXPECT_TRUE(outcome.plan.steps.empty()) << index;
  }
}

}  // namespace
