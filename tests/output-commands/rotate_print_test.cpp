// RotatePrint: entering rotation, the page sized from the widest rotated line
// when it ends, rotated text that still waits for a line end, and refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/rotate_print.h"
#include "output/text_preparation.h"
#include "tests/output-commands/recording_submitter.h"

namespace {

using escpos::BuildRotatePrint;
using escpos::RotatePrintOutcome;
using escpos::SidewaysText;
using escpos::TranslationSettings;
using escpos::TranslatorState;
using escpos_test::Bytes;
using escpos_test::Hex;
using escpos_test::RecordingSubmitter;
using Sent = std::vector<std::string>;

constexpr long kMaxChars = 69;  // RecSidewaysMaxChars of the thermal printer

// Rotation as an application drives it: rotate, print rotated lines through
// PrintNormal's preparation, return to normal.
struct RotatedReceipt {
  TranslatorState translator;
  SidewaysText held;
  int sidewaysMode = 0;

  std::string Rotate(long rotation) {
    RotatePrintOutcome outcome =
        BuildRotatePrint(2, rotation, true, kMaxChars, sidewaysMode, translator, held);
    RecordingSubmitter printer;
    EXPECT_EQ(printer.Run(outcome.plan), 0) << rotation;
    sidewaysMode = outcome.sidewaysMode;
    return printer.sent.empty() ? std::string("(nothing)") : printer.sent.front();
  }

  void Print(const std::string& text) {
    TranslationSettings settings;
    settings.sidewaysMode = sidewaysMode;
    escpos::PrepareNormalText(text, settings, translator, held, nullptr);
  }
};

TEST(RotatePrint, PageHeightIsTwentyFourDotsPerColumnOfTheWidestLine) {
  struct Case {
    long rotation;
    const char* enter;
    int mode;
    std::string lines;
    const char* end;
  };
  const Case cases[] = {
      {258, "1B 4C 1B 54 31", 1, "12345678901234567890\nshort\n",
       "1B 57 00 00 00 00 00 02 E0 01 1B 0C 1B 53"},  // 20 columns: 480
      {257, "1B 4C 1B 54 33", 2, "abc\n" + std::string(80, 'w') + "\n",
       "1B 57 00 00 00 00 00 02 78 06 1B 0C 1B 53"},  // 80 columns limited to 69: 1656
  };
  for (const Case& c : cases) {
    RotatedReceipt receipt;
    receipt.translator.sidewaysMaxColumns = 33;  // from an earlier rotation: reset on entry
    EXPECT_EQ(receipt.Rotate(c.rotation), c.enter);
    EXPECT_EQ(receipt.sidewaysMode, c.mode);
    receipt.Print(c.lines);
    EXPECT_EQ(receipt.Rotate(1), c.end) << c.rotation;
    EXPECT_EQ(receipt.sidewaysMode, 0);
  }
}

TEST(RotatePrint, TextWaitingForALineEndIsPrintedBeforeThePage) {
  RotatedReceipt receipt;
  receipt.Rotate(258);
  receipt.Print("1234567890\n");
  receipt.Print("abcdefghijklmnopqrstuvwxy");  // 25 columns, no line end: held
  const std::string end = receipt.Rotate(1);
  // The held text with its line end, then a page 25 columns (600 dots) high.
  const std::string page = "0A 1B 57 00 00 00 00 00 02 58 02 1B 0C 1B 53";
  ASSERT_GT(end.size(), page.size());
  EXPECT_EQ(end.substr(end.size() - page.size()), page);
  EXPECT_NE(end.find(Hex("abcdefghijklmnopqrstuvwxy")), std::string::npos) << end;
  EXPECT_TRUE(receipt.held.pending.empty());
}

TEST(RotatePrint, ALineSentWithoutItsLineEndStillSizesThePage) {
  RotatedReceipt receipt;
  receipt.Rotate(257);
  receipt.Print("abc\n12345678901234567890");  // sent whole: it holds a line end
  EXPECT_TRUE(receipt.held.pending.empty());
  EXPECT_EQ(receipt.Rotate(1), "1B 57 00 00 00 00 00 02 E0 01 1B 0C 1B 53");  // 20 columns
  EXPECT_FALSE(receipt.translator.lineInProgress);
}

TEST(RotatePrint, RefusalsSendNothingAndChangeNothing) {
  struct Case {
    const char* what;
    long station;
    long rotation;
    bool thermal;
  };
  const Case cases[] = {
      {"journal station", 1, 258, true},
      {"impact printer", 2, 258, false},
      {"rotate 180", 2, 259, true},
      {"rotation with a barcode flag", 2, 258 | 0x1000, true},
      {"zero", 2, 0, true},
  };
  for (const Case& c : cases) {
    TranslatorState translator;
    translator.sidewaysMaxColumns = 12;
    SidewaysText held;
    held.pending = "held";
    const RotatePrintOutcome outcome =
        BuildRotatePrint(c.station, c.rotation, c.thermal, kMaxChars, 1, translator, held);
    RecordingSubmitter printer;
    EXPECT_EQ(printer.Run(outcome.plan), 106) << c.what;
    EXPECT_TRUE(printer.sent.empty()) << c.what;
    EXPECT_EQ(outcome.sidewaysMode, 1) << c.what;
    EXPECT_EQ(translator.sidewaysMaxColumns, 12) << c.what;
    EXPECT_EQ(held.pending, "held") << c.what;
  }
}

}  // namespace
