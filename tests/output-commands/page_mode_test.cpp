// Page mode: PageModePrint's controls, ClearPrintArea, and the position
// setters' unit conversion, limits and answers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/page_mode.h"
#include "tests/output-commands/recording_submitter.h"

namespace {

using escpos_test::RecordingSubmitter;
using Sent = std::vector<std::string>;

// The " !" in each expected entry marks a submission sent without OutputID. Control 3 sends 1B 0C
// then 1B 53; control 4 sends 18.
TEST(PageModePrint, ControlsSendPageCommandsWithoutOutputId) {
  struct Case {
    long control;
    Sent sent;
  };
  const Case cases[] = {
      {1, {"1B 4C !"}},
      {2, {"1B 0C !"}},
      {3, {"1B 0C !", "1B 53 !"}},
      {4, {"18 !"}},
  };
  for (const Case& c : cases) {
    RecordingSubmitter printer;
    EXPECT_EQ(printer.Run(escpos::BuildPageModePrint(c.control)), 0) << c.control;
    EXPECT_EQ(printer.sent, c.sent) << c.control;
  }
}

TEST(PageModePrint, RefusalsAndFailuresSendNothingFurther) {
  // Controls outside 1 to 4 answer 106 and send nothing.
  for (long control : {0L, 5L, 9L, -1L}) {
    RecordingSubmitter printer;
    EXPECT_EQ(printer.Run(escpos::BuildPageModePrint(control)), 106) << control;
    EXPECT_TRUE(printer.sent.empty()) << control;
  }
  // A 114 on 1B 0C stops control 3 before 1B 53.
  RecordingSubmitter paperOut{{114}, {}};
  EXPECT_EQ(paperOut.Run(escpos::BuildPageModePrint(3)), 114);
  EXPECT_EQ(paperOut.sent, Sent{"1B 0C !"}) << "page mode is left only after the page printed";

  // A failure of the second command, 1B 53, becomes the answer too.
  RecordingSubmitter leaveFails{{0, 111}, {}};
  EXPECT_EQ(leaveFails.Run(escpos::BuildPageModePrint(3)), 111);
}

TEST(PageModePrint, ClearPrintAreaCancelsThePageData) {
  RecordingSubmitter printer;
  EXPECT_EQ(printer.Run(escpos::BuildClearPrintArea()), 0);
  EXPECT_EQ(printer.sent, Sent{"18 !"});
}

// n is scaled by 360 per 25.4 and truncated: 100 gives 1417.3, so 1417, sent low byte first as 89
// 05. Horizontal uses 1B 24, vertical 1D 24. Horizontal is limited to 512 (7256, 58 1C) and
// vertical to 832 (11792, 10 2E); values past these and negatives are not stored and send nothing.
TEST(PageModeSetters, PositionsAreConvertedAndLimitedToThePage) {
  enum Axis { Horizontal, Vertical };
  struct Case {
    Axis axis;
    long n;
    bool stored;
    const char* sent;  // "" when nothing is sent
  };
  const Case cases[] = {
      {Vertical, 100, true, "1D 24 89 05 !"},  // 100 / 25.4 x 360 = 1417.3 -> 1417
      {Horizontal, 100, true, "1B 24 89 05 !"},
      {Horizontal, 0, true, "1B 24 00 00 !"},
      {Horizontal, 127, true, "1B 24 08 07 !"},  // exactly 1800: no rounding down to 1799
      {Horizontal, 512, true, "1B 24 58 1C !"},
      {Horizontal, 513, false, ""},
      {Horizontal, 600, false, ""},
      {Vertical, 832, true, "1D 24 10 2E !"},
      {Vertical, 833, false, ""},
      {Vertical, -1, false, ""},  // would wrap to FF FF, far off the page
      {Horizontal, -2147483647L - 1, false, ""},
  };
  for (const Case& c : cases) {
    const escpos::PageModeSetterOutcome outcome = c.axis == Horizontal
                                                      ? escpos::BuildPageModeHorizontalPosition(c.n)
                                                      : escpos::BuildPageModeVerticalPosition(c.n);
    RecordingSubmitter printer;
    // Stored or not, every plan here answers 0.
    EXPECT_EQ(printer.Run(outcome.plan), 0) << c.n;
    EXPECT_EQ(outcome.stored, c.stored) << c.n;
    if (c.stored) {
      // value keeps the requested figure, not the converted dot count.
      EXPECT_EQ(outcome.value, c.n);
    }
    // An empty expected string means nothing was submitted.
    EXPECT_EQ(printer.sent, *c.sent ? Sent{c.sent} : Sent{}) << c.n;
  }
}

TEST(PageModeSetters, AnswerIsZeroWhateverThePositionCommandAnswers) {
  RecordingSubmitter coverOpen{{114}, {}};
  // The position command's 114 is not passed on; the setter answers 0.
  EXPECT_EQ(coverOpen.Run(escpos::BuildPageModeVerticalPosition(100).plan), 0);
  EXPECT_EQ(coverOpen.sent, Sent{"1D 24 89 05 !"});
}

TEST(PageModeSetters, DirectionStationAndAreaSendNothing) {
  struct Case {
    long n;
    bool stored;
  };
  // Print direction stores 1 and 4 but not 5 or 258; station and print area never store. None of
  // them sends anything or fails.
  for (const Case& c : {Case{1, true}, Case{4, true}, Case{5, false}, Case{258, false}}) {
    const escpos::PageModeSetterOutcome outcome = escpos::BuildPageModePrintDirection(c.n);
    EXPECT_EQ(outcome.stored, c.stored) << c.n;
    EXPECT_TRUE(outcome.plan.steps.empty()) << c.n;
    EXPECT_EQ(outcome.plan.resultCode, 0) << c.n;
  }
  for (const escpos::PageModeSetterOutcome& outcome :
       {escpos::BuildPageModeStation(1), escpos::BuildPageModeStation(2),
        escpos::BuildPageModePrintArea()}) {
    EXPECT_FALSE(outcome.stored);
    EXPECT_TRUE(outcome.plan.steps.empty());
    EXPECT_EQ(outcome.plan.resultCode, 0);
  }
}

}  // namespace
