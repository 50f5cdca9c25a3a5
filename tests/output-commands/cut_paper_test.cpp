// CutPaper: which cut each printer and configuration gets, the drawer pulse
// before it, the top logo after it, and the answer when a submission fails.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/cut_paper.h"
#include "tests/output-commands/recording_submitter.h"

namespace {

using escpos::BuildCutPaper;
using escpos::CutPaperSettings;
using escpos_test::RecordingSubmitter;

// Default settings are the thermal baseline; each case copies them and changes only the fields it
// tests, so a failure points at that field.
CutPaperSettings Thermal() { return CutPaperSettings{}; }

TEST(CutPaper, CutBytesFollowPrinterDrawerAndCutMethod) {
  struct Case {
    const char* what;
    long percentage;
    CutPaperSettings settings;
    const char* expected;
  };
  // With dotPrint set the percentage alone picks the cut (100 full 1B 69, 50 partial 1B 6D), and
  // the drawer value set here adds no pulse.
  CutPaperSettings dot = Thermal();
  dot.dotPrint = true;
  dot.drawerOpen = 1024;  // impact printers are cut by Percentage before any drawer rule
  CutPaperSettings drawerClosed = Thermal();
  drawerClosed.drawerOpen = 1024;
  drawerClosed.cutMethod = 2;  // not consulted once DrawerOpen is set
  // Copying drawerClosed leaves the drawerClosed flag as the only difference, and clearing it is
  // what drops the 1B 70 pulse.
  CutPaperSettings drawerOpen = drawerClosed;
  drawerOpen.drawerClosed = false;
  CutPaperSettings method1 = Thermal();
  method1.cutMethod = 1;
  CutPaperSettings method2 = Thermal();
  method2.cutMethod = 2;
  CutPaperSettings method2Lines8 = method2;
  method2Lines8.recLinesToPaperCut = 8;

  const Case cases[] = {
      {"thermal, feed to cutter (ends in 00)", 90, Thermal(), "0D 0A 1D 56 42 00"},
      {"impact, full", 100, dot, "1B 69"},
      {"impact, partial", 50, dot, "1B 6D"},
      {"drawer closed: pulse then cut", 100, drawerClosed, "1B 70 30 64 C8 1B 6D"},
      {"drawer open: no pulse", 100, drawerOpen, "1B 6D"},
      {"cut method 1", 100, method1, "1B 6D"},
      {"cut method 2, five lines", 100, method2, "0A*5 1B 6D"},
      {"cut method 2, other lines", 100, method2Lines8, "1B 33 3C 0A*5 1B 6D"},
  };
  // A fresh submitter per case keeps sent to this case's submissions; with no scripted answers
  // each answers 0, and exactly one submission is expected.
  for (const Case& c : cases) {
    RecordingSubmitter printer;
    EXPECT_EQ(printer.Run(BuildCutPaper(c.percentage, c.settings)), 0) << c.what;
    EXPECT_EQ(printer.sent,
              std::vector<std::string>{escpos_test::Hex(escpos_test::Bytes(c.expected))})
        << c.what;
  }
}

// Alignments 0, 1 and 2 give 1B 61 30, 31 and 32; the out-of-range 7 is expected to centre like 1.
TEST(CutPaper, TopLogoFollowsTheCutWithItsJustification) {
  struct Case {
    int align;
    const char* justify;
  };
  const Case cases[] = {{0, "1B 61 30"}, {1, "1B 61 31"}, {2, "1B 61 32"}, {7, "1B 61 31"}};
  for (const Case& c : cases) {
    CutPaperSettings settings = Thermal();
    settings.dotPrint = true;  // impact printers get the logo too
    settings.topLogo = 3;
    settings.topLogoAlign = c.align;
    RecordingSubmitter printer;
    EXPECT_EQ(printer.Run(BuildCutPaper(100, settings)), 0);
    // Order is cut, justification, then the logo command carrying topLogo 3 as its 03 byte,
    // followed by a return to left justification.
    EXPECT_EQ(printer.sent, (std::vector<std::string>{"1B 69", c.justify, "1C 70 03 30 1B 61 30"}))
        << "TopLogoAlign " << c.align;
  }
}

TEST(CutPaper, AnswerComesFromTheCutWhenItFailsAndFromTheLogoOtherwise) {
  CutPaperSettings settings = Thermal();
  settings.topLogo = 3;
  settings.topLogoAlign = 2;

  // The scripted 114 fails the first submission, the cut, so the plan answers 114 and sends
  // nothing more.
  RecordingSubmitter coverOpen{{114}, {}};
  EXPECT_EQ(coverOpen.Run(BuildCutPaper(90, settings)), 114);
  EXPECT_EQ(coverOpen.sent, std::vector<std::string>{"0D 0A 1D 56 42 00"})
      << "no logo after a failed cut";

  // A failing justification (111) neither stops the logo nor becomes the answer, so all three
  // submissions go out.
  RecordingSubmitter justifyFails{{0, 111, 0}, {}};
  EXPECT_EQ(justifyFails.Run(BuildCutPaper(90, settings)), 0)
      << "the justification's answer is not used";
  EXPECT_EQ(justifyFails.sent.size(), 3u);

  // Only the logo's own failure reaches the caller.
  RecordingSubmitter logoFails{{0, 0, 111}, {}};
  EXPECT_EQ(logoFails.Run(BuildCutPaper(90, settings)), 111);
}

}  // namespace
