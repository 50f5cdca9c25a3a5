// Every escape-sequence family with its bytes, from a fresh translator state.
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "output/translator.h"
#include "tests/output-text/byte_text.h"

namespace {

using escpos::TranslationSettings;
using escpos_test::Bytes;
using escpos_test::Hex;

// One table row: settings changes, input data, and the expected bytes in Bytes' hex form, where
// "|" only separates the bytes of successive sequences.
struct SequenceCase {
  const char* name;
  std::function<void(TranslationSettings&)> configure;  // changes from the default settings
  std::string input;
  std::string expected;  // hex
};

// Leaves the default settings as they are.
void Defaults(TranslationSettings&) {}
// Impact printers turn reverse into colour, use a colour reset, and ignore scaled sizes.
void Impact(TranslationSettings& s) { s.thermal = false; }

// Joins two strings as std::string, so a tail built with an explicit length keeps its 00 bytes.
std::string Text(const std::string& head, const std::string& tail) { return head + tail; }

// Each row runs against a fresh TranslatorState, so justification counts as being at a line start
// and no earlier size carries over.
const SequenceCase kCases[] = {
    // Plain text, line ends and the reset string.
    {"text and line feed", Defaults, "AB\n", std::string("41 42 0A ") + escpos_test::kResetA},
    {"carriage return alone", Defaults, "A\rB", "41 0D 42"},
    {"CR LF resets once", Defaults, "\r\n", std::string("0D 0A ") + escpos_test::kResetA},
    {"00 bytes are data", Defaults, std::string("a\0b", 3), "61 00 62"},
    {"ESC without bar", Defaults, "\x1B@", "1B 40"},
    {"reset string of font B line", [](TranslationSettings& s) { s.recLineChars = 56; }, "\n",
     std::string("0A ") + escpos_test::kResetB},
    {"reset string of colour line", [](TranslationSettings& s) { s.recLineChars = 33; }, "\n",
     std::string("0A ") + escpos_test::kResetAColour},
    {"reset string of font type 2, 33 chars",
     [](TranslationSettings& s) {
       // Font type 2 with 33 columns combines the B variant's ESC ! byte with the colour form of
       // the reset.
       s.fontType = 2;
       s.recLineChars = 33;
     },
     "\n", std::string("0A ") + escpos_test::kResetBColour},

    // Emphasis, underline, ESC ! sizes.
    {"bold, underline, double width", Defaults, "\x1B|bC\x1B|uC\x1B|2C",
     "1B 45 31 | 1B 2D 31 | 1B 21 68 1B 2D 31"},
    {"off forms", Defaults, "\x1B|!bC\x1B|!uC", "1B 45 30 | 1B 2D 30"},
    {"double underline carried into ESC !", Defaults, "\x1B|2uC\x1B|3C",
     "1B 2D 32 | 1B 21 50 1B 2D 32"},
    {"double height and width then normal", Defaults, "\x1B|4C\x1B|1C", "1B 21 70 | 1B 21 40"},
    {"font B start byte", [](TranslationSettings& s) { s.recLineChars = 54; }, "\x1B|1C",
     "1B 21 41"},
    {"asterisk is skipped", Defaults, "\x1B|*bC", "1B 45 31"},
    {"size number out of range", Defaults, "\x1B|5C", "1B 7C 35 43"},
    {"size without number", Defaults, "\x1B|C", "1B 7C 43"},

    // Reverse and colour depend on the printer type.
    {"thermal reverse", Defaults, "\x1B|rvC\x1B|!rvC\x1B|rC\x1B|!rC", "1D 42 01 | 1D 42 30"},
    {"impact colour", Impact, "\x1B|rvC\x1B|!rvC\x1B|rC\x1B|!rC", "1B 72 01 | 1B 72 30"},

    // Scaled sizes through GS !.
    {"width 3, height by ESC !, height 4", Defaults, "\x1B|3hC\x1B|2vC\x1B|4vC",
     "1D 21 20 | 1B 21 50 | 1D 21 23"},
    {"width 2 after width 3 sets width 2", Defaults, "\x1B|3hC\x1B|2hC\x1B|2hC",
     "1D 21 20 | 1D 21 10 | 1D 21 10"},
    {"height after width 2 keeps width 2", Defaults, "\x1B|3hC\x1B|2hC\x1B|4vC",
     "1D 21 20 | 1D 21 10 | 1D 21 13"},
    {"height after double width over GS ! width", Defaults, "\x1B|3hC\x1B|2C\x1B|3vC",
     "1D 21 20 | 1B 21 60 | 1D 21 12"},
    {"sizes stay within GS ! range", Defaults, "\x1B|8hC\x1B|8vC\x1B|2hC\x1B|8hC",
     "1D 21 70 | 1D 21 77 | 1D 21 17 | 1D 21 77"},
    {"width 2 from normal size uses ESC !", Defaults, "\x1B|2hC\x1B|1hC", "1B 21 60 | 1B 21 40"},
    {"double height folded into GS ! width", Defaults, "\x1B|3C\x1B|5hC", "1B 21 50 | 1D 21 41"},
    {"double width folded into GS ! height", Defaults, "\x1B|2C\x1B|8vC", "1B 21 60 | 1D 21 17"},
    {"scale out of range is consumed", Defaults, "\x1B|9hC\x1B|0vC", ""},
    {"impact ignores scaled sizes", Impact, "\x1B|3hC\x1B|4vC\x1B|2vC", "1B 21 50"},

    // Justification happens only at a line start, once.
    {"centre at line start", Defaults, "\x1B|cA\x1B|rA", "1B 61 31"},
    {"right after text does nothing", Defaults, "x\x1B|rA", "78"},
    {"left at start of next line", Defaults, "x\n\x1B|lA",
     std::string("78 0A ") + escpos_test::kResetA + " 1B 61 30"},
    {"alignment without selector", Defaults, "\x1B|A", "1B 7C 41"},

    // Normal.
    {"normal at line start", Defaults, "\x1B|bC\x1B|N",
     "1B 45 31 | 1B 61 30 1B 45 30 1B 2D 30 1B 21 40"},
    {"normal inside a line on impact", Impact, "x\x1B|N", "78 1B 45 30 1B 2D 30 1B 21 40 1B 72 30"},

    // Feeds.
    {"three line feeds, no reset", Defaults, "\x1B|3lF", "0A 0A 0A"},
    {"line feed count 0 gives one", Defaults, "\x1B|lF", "0A"},
    {"line feeds saturate at 255", Defaults, "\x1B|99999999999999999999lF", "0A*255"},
    {"unit feed in dots", Defaults, "\x1B|20uF", "1B 33 28 0A 1B 33 3C"},
    {"unit feed on impact", Impact, "\x1B|20uF", "1B 33 15 0A 1B 33 3C"},
    {"unit feed of 0 moves one unit", Defaults, "\x1B|0uF", "1B 33 01 0A 1B 33 3C"},
    {"unit feed in 1/100 mm", [](TranslationSettings& s) { s.mapMode = 4; }, "\x1B|423uF",
     "1B 33 3C 0A 1B 33 3C"},
    {"unit feed of 120 dots in even lines", Defaults, "\x1B|120uF",
     "1B 33 50 0A 1B 33 50 0A 1B 33 50 0A 1B 33 3C"},
    {"unit feed while rotated", [](TranslationSettings& s) { s.sidewaysMode = 1; }, "\x1B|20uF",
     ""},
    {"consumed sequences", Defaults, "\x1B|5rF\x1B|fT\x1B|iC\x1B|2sC\x1B|sP\x1B|sL", ""},
    {"feed without selector", Defaults, "\x1B|3F", "1B 7C 33 46"},
    {"T without f", Defaults, "\x1B|T", "1B 7C 54"},

    // Cuts.
    {"cut at line spacing 30", Defaults, "\x1B|P", "1B 6D"},
    {"cut feeds to the cutter", [](TranslationSettings& s) { s.recLineSpacing = 24; }, "\x1B|100P",
     "1B 33 3C 0A*4 1B 6D"},
    {"cut method 2",
     [](TranslationSettings& s) {
       // With cut method 2, the lines-to-cut setting gives the number of line feeds before the
       // cut, three here.
       s.cutMethod = 2;
       s.recLinesToPaperCut = 3;
     },
     "\x1B|P", "1B 33 3C 0A*3 1B 6D"},
    {"cut feeds saturate",
     [](TranslationSettings& s) {
       // The feed count saturates at 255 line feeds however large the setting is.
       s.cutMethod = 2;
       s.recLinesToPaperCut = 100000;
     },
     "\x1B|P", "1B 33 3C 0A*255 1B 6D"},
    {"cut pulses a closed drawer", [](TranslationSettings& s) { s.drawerOpen = 1024; }, "\x1B|P",
     "1B 6D 1B 70 30 64 C8"},
    {"cut with drawer open",
     [](TranslationSettings& s) {
       // With drawerClosed false, no drawer pulse follows the cut, even though drawerOpen is set.
       s.drawerOpen = 1;
       s.drawerClosed = false;
     },
     "\x1B|P", "1B 6D"},
    {"feed and cut", Defaults, "\x1B|fP", "0A*5 1B 6D"},
    {"feed and cut at other cut distance", [](TranslationSettings& s) { s.recLinesToPaperCut = 4; },
     "\x1B|fP", "1B 33 3C 0A*5 1B 6D"},
    {"feed and cut with drawer", [](TranslationSettings& s) { s.drawerOpen = 1; }, "\x1B|fP",
     "0A*5 1B 6D 1B 70 30 64 C8"},
    {"feed and cut with drawer, other distance",
     [](TranslationSettings& s) {
       // Unlike the case above, the changed cut distance and the open drawer together leave only
       // the cut itself.
       s.drawerOpen = 1;
       s.recLinesToPaperCut = 3;
       s.drawerClosed = false;
     },
     "\x1B|fP", "1B 6D"},
    {"feed and cut then top logo",
     [](TranslationSettings& s) {
       // After the cut, the top logo's stored image prints with its own alignment, and left
       // alignment is restored afterwards.
       s.topLogo = 2;
       s.topLogoAlign = 1;
     },
     "\x1B|fP", "0A*5 1B 6D | 1B 61 31 1C 70 02 30 1B 61 30"},
    {"cut then right top logo",
     [](TranslationSettings& s) {
       // Alignment 2 with logo 6 checks the other alignment value and image number.
       s.topLogo = 6;
       s.topLogoAlign = 2;
     },
     "\x1B|P", "1B 6D | 1B 61 32 1C 70 06 30 1B 61 30"},
    {"cut with unknown selector", Defaults, "\x1B|xP", "1B 7C 78 50"},

    // Stored images and embedded bytes.
    {"stored image 3", Defaults, "\x1B|3B", "1C 70 03 30"},
    {"stored image out of range", Defaults, "\x1B|12B\x1B|B", "1C 70 01 30 | 1C 70 01 30"},
    {"stored bitmap left for the output stage",
     [](TranslationSettings& s) { s.bitmapStored = true; }, "\x1B|3B", "1B 7C 33 42"},
    {"embedded bytes with 00", Defaults, Text("\x1B|4E", std::string("\x1D\x28\x00\x0A", 4)) + "x",
     "1D 28 00 0A 78"},
    {"embedded count past the end", Defaults, "\x1B|9Eab", "1B 7C 39 45 61 62"},

    // Not translated and unterminated.
    {"unknown final letter", Defaults, "\x1B|9Z", "1B 7C 39 5A"},
    {"data ends after the number", Defaults, "\x1B|12", "1B 7C 31 32"},
    {"data ends after the bar", Defaults, "\x1B|", "1B 7C"},
    {"data ends after the selector", Defaults, "\x1B|!r", "1B 7C 21 72"},
    {"C with unknown selector", Defaults, "\x1B|xC", "1B 7C 78 43"},
};

// A parameterised fixture over kCases; each instance receives one SequenceCase through GetParam.
class TranslatorSequence : public ::testing::TestWithParam<SequenceCase> {};

// The builder is null because no row holds an inline barcode. Every row must translate with code
// 0.
TEST_P(TranslatorSequence, GivesItsBytes) {
  const SequenceCase& c = GetParam();
  TranslationSettings settings;
  c.configure(settings);
  escpos::TranslatorState state;
  const escpos::TranslationResult result =
      escpos::TranslateEscapeSequences(c.input, settings, state, nullptr);
  EXPECT_EQ(result.resultCode, 0);
  EXPECT_EQ(Hex(result.bytes), Hex(Bytes(c.expected)));
}

// Test names may hold only letters, digits and underscores, so every other character of the case
// name becomes "_".
std::string CaseName(const ::testing::TestParamInfo<SequenceCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Families, TranslatorSequence, ::testing::ValuesIn(kCases), CaseName);

// ESC|N in the middle of a line gives normal characters at every column setting: no emphasis,
// underline, double or scaled size, in the printer and in what the sequences after it build on.
TEST(TranslatorNormal, ResetsTheCharacterModeAtEveryColumnSetting) {
  // One column setting with the ESC ! value its font starts from, which the expected bytes are
  // built on.
  struct Setting {
    int fontType;
    long recLineChars;
    bool thermal;
    unsigned font;  // the ESC ! value of the line's font
  };
  // The table covers each font type at several column counts, plus impact rows where the normal
  // sequence also resets colour.
  const Setting settings[] = {
      {0, 42, true, 0x40}, {0, 48, true, 0x40}, {0, 56, true, 0x41},  {0, 40, true, 0x40},
      {0, 54, true, 0x41}, {0, 64, true, 0x40}, {0, 33, false, 0x40}, {1, 48, true, 0x40},
      {1, 56, true, 0x40}, {2, 42, true, 0x41}, {2, 48, true, 0x41},  {2, 33, false, 0x41},
  };
  // Formats one value as two uppercase hex digits, so computed ESC ! bytes can be inserted into
  // Bytes strings.
  const auto hex = [](unsigned value) {
    char cell[4];
    std::snprintf(cell, sizeof cell, "%02X", value);
    return std::string(cell);
  };
  // Normal is expected to emit emphasis off, underline off and the font's ESC ! value, followed by
  // a colour reset on impact.
  for (const Setting& s : settings) {
    TranslationSettings settings;
    settings.fontType = s.fontType;
    settings.recLineChars = s.recLineChars;
    settings.thermal = s.thermal;
    const std::string normal =
        "1B 45 30 1B 2D 30 1B 21 " + hex(s.font) + (s.thermal ? "" : " 1B 72 30");
    const std::string trace = "font type " + std::to_string(s.fontType) + ", " +
                              std::to_string(s.recLineChars) + " columns" +
                              (s.thermal ? "" : ", impact");

    // Bold, underlined, double width and height; normal; then double width alone.
    escpos::TranslatorState state;
    // Size 4 sets the bits 0x38 over the font value; for font 0x41 that gives 0x79. After ESC|N,
    // size 2 must give font | 0x20, 0x61 for that font, rather than adding to the earlier height.
    std::string out = escpos::TranslateEscapeSequences("\x1B|bC\x1B|uC\x1B|4Cx\x1B|Ny\x1B|2Cz",
                                                       settings, state, nullptr)
                          .bytes;
    EXPECT_EQ(Hex(out),
              Hex(Bytes("1B 45 31 | 1B 2D 31 | 1B 21 " + hex(s.font | 0x38) + " 1B 2D 31 | 78 | " +
                        normal + " | 79 | 1B 21 " + hex(s.font | 0x20) + " | 7A")))
        << trace;

    // Scaled by GS !; normal; then width 2 is double width, not a scale built on the old one.
    if (!s.thermal) continue;
    // The state is reused from the first translation. Width 2 after ESC|N must be ESC ! double
    // width, not a GS ! scale built on the old height 4.
    out = escpos::TranslateEscapeSequences("\x1B|3hC\x1B|4vCx\x1B|Ny\x1B|2hCz", settings, state,
                                           nullptr)
              .bytes;
    EXPECT_EQ(Hex(out), Hex(Bytes("1D 21 20 | 1D 21 23 | 78 | " + normal + " | 79 | 1B 21 " +
                                  hex(s.font | 0x20) + " | 7A")))
        << trace;
  }
}

}  // namespace
