// PrintNormal's preparation after decoding: blank data, raw pass-through,
// prefix and line spacing, rotated text held until a line end; ValidateData.
#include <string>

#include <gtest/gtest.h>

#include "output/line_settings.h"
#include "output/text_preparation.h"
#include "tests/output-text/byte_text.h"

namespace {

using escpos::PreparedOutput;
using escpos::PrepareNormalText;
using escpos::SidewaysText;
using escpos::TranslationSettings;
using escpos::TranslatorState;
using escpos_test::Bytes;
using escpos_test::Hex;

// The line reset string that default TranslationSettings produce, returned as hex words so cases
// can append more hex before Bytes parses the whole text.
std::string Reset() { return escpos_test::kResetA; }

// Each case pins the byte LineSpacingByte returns for one spacing, map mode and printer type. On
// thermal, zero and negative spacings give 0x01, while zero on impact gives 0x10. Very large
// spacings, including the 32-bit long maximum, saturate at 0xFF. In map modes 4 and 3, the values
// 423 and 167 give the same 0x3C that 30 gives in mode 1.
TEST(LineSpacing, MapModeAndPrinterTypeGiveTheEscThreeByte) {
  struct Case {
    long spacing, mapMode;
    bool thermal;
    int expected;
  };
  const Case cases[] = {
      {30, 1, true, 0x3C},
      {30, 1, false, 0x19},
      {200, 1, true, 0xFF},
      {0, 1, true, 0x01},
      {0, 1, false, 0x10},
      {423, 4, true, 0x3C},
      {60, 2, true, 0x10},
      {167, 3, true, 0x3C},
      {-40, 1, true, 0x01},
      {2147483647L, 2, true, 0xFF},
      {1000, 1, false, 0xFF},
      {30, 9, true, 0x3C},  // a MapMode the setter stored without meaning counts as dots
  };
  // The streamed text names the failing spacing, map mode and printer type, because the loop has
  // no case names.
  for (const Case& c : cases)
    EXPECT_EQ(escpos::LineSpacingByte(c.spacing, c.mapMode, c.thermal), c.expected)
        << c.spacing << " in map mode " << c.mapMode << (c.thermal ? " thermal" : " impact");
}

// Both sideways settings are tried with empty and all-space data. Nothing may be submitted, the
// result code stays 0, and no rotated text may be held back.
TEST(PrepareNormalText, BlankDataSendsNothing) {
  for (int sideways : {0, 1}) {
    for (const char* data : {"", "     "}) {
      TranslationSettings settings;
      settings.sidewaysMode = sideways;
      TranslatorState translator;
      SidewaysText held;
      const PreparedOutput out = PrepareNormalText(data, settings, translator, held, nullptr);
      EXPECT_FALSE(out.submit);
      EXPECT_EQ(out.resultCode, 0);
      EXPECT_TRUE(held.pending.empty());
    }
  }
}

TEST(PrepareNormalText, BlocksAreComposedAsSent) {
  struct Case {
    const char* name;
    std::string data;
    int sideways;
    std::string expected;  // hex
  };
  // Stored-image commands pass through raw even while rotated, and a trailing 30 is added. Tab
  // positions get a 00 terminator unless they already end in one; once terminated, they are
  // translated like text. A rotated line carries no ESC 3 spacing byte, and rotated double height
  // starts with an extra 0A.
  const Case cases[] = {
      {"text gets prefix and line spacing", "abc", 0, Reset() + " 1B 33 3C 61 62 63"},
      {"stored image passes raw", Bytes("1C 70 01"), 0, "1C 70 01 30"},
      {"stored image passes raw while rotated", Bytes("1C 70 02"), 1, "1C 70 02 30"},
      {"tab positions get their terminator", Bytes("1B 44 08 10 18"), 0, "1B 44 08 10 18 00"},
      {"terminated tab positions are translated", Bytes("1B 44 08 00"), 0,
       Reset() + " 1B 33 3C 1B 44 08 00"},
      {"longer FS p is text", Bytes("1C 70 01 30"), 0, Reset() + " 1B 33 3C 1C 70 01 30"},
      {"rotated line has no line spacing", "ab\n", 1, Reset() + " 61 62 0A " + Reset()},
      {"rotated double height adds a line", "\x1B|3Cx\n", 2,
       "0A " + Reset() + " 1B 21 50 78 0A " + Reset()},
  };
  for (const Case& c : cases) {
    TranslationSettings settings;
    settings.sidewaysMode = c.sideways;
    TranslatorState translator;
    SidewaysText held;
    const PreparedOutput out = PrepareNormalText(c.data, settings, translator, held, nullptr);
    EXPECT_TRUE(out.submit) << c.name;
    EXPECT_EQ(Hex(out.bytes), Hex(Bytes(c.expected))) << c.name;
    // Raw commands carry parameters, not text the output stage may search for escapes.
    const bool raw = c.expected.rfind("1C", 0) == 0 || c.expected.rfind("1B 44", 0) == 0;
    EXPECT_EQ(out.textJob, !raw) << c.name;
  }
}

// In sideways mode 1, a call without a line end is held in SidewaysText. The next call that ends a
// line submits both calls' blocks together.
TEST(PrepareNormalText, RotatedTextWaitsForALineEnd) {
  TranslationSettings settings;
  settings.sidewaysMode = 1;
  TranslatorState translator;
  SidewaysText held;

  // The height-4 sequence and the missing line end keep "abc" pending, so this call submits
  // nothing yet still reports 0.
  PreparedOutput first = PrepareNormalText("abc\x1B|4vC", settings, translator, held, nullptr);
  EXPECT_FALSE(first.submit);
  EXPECT_EQ(first.resultCode, 0);

  PreparedOutput second = PrepareNormalText("def\n", settings, translator, held, nullptr);
  ASSERT_TRUE(second.submit);
  // Three feeds for the height-4 text, then both calls' blocks in order.
  EXPECT_EQ(Hex(second.bytes), Hex(Bytes("0A 0A 0A " + Reset() + " 61 62 63 1D 21 03 " + Reset() +
                                         " 64 65 66 0A " + Reset())));
  EXPECT_TRUE(held.pending.empty());
  EXPECT_EQ(held.extraLines, 0);
  // "abc" and "def" form one line across the two calls, so the widest rotated line is 3 + 3 = 6
  // columns.
  EXPECT_EQ(translator.sidewaysMaxColumns, 6);
}

// FlushPendingSidewaysText emits the held block with a closing 0A and empties the holder. A second
// flush with nothing held returns an empty string.
TEST(PrepareNormalText, HeldTextIsFlushedWithALineEnd) {
  TranslationSettings settings;
  settings.sidewaysMode = 2;
  TranslatorState translator;
  SidewaysText held;
  PrepareNormalText("\x1B|2vCwxyz", settings, translator, held, nullptr);

  const std::string flushed = escpos::FlushPendingSidewaysText(held, translator);
  EXPECT_EQ(Hex(flushed), Hex(Bytes("0A " + Reset() + " 1B 21 50 77 78 79 7A 0A")));
  EXPECT_EQ(translator.sidewaysMaxColumns, 4);
  EXPECT_TRUE(held.pending.empty());
  EXPECT_EQ(escpos::FlushPendingSidewaysText(held, translator), "");
}

// Text "held" is pending before the cases run. Each failing call must leave that pending text byte
// for byte as it was.
TEST(PrepareNormalText, FailuresSendNothingAndKeepHeldText) {
  TranslationSettings settings;
  settings.sidewaysMode = 1;
  TranslatorState translator;
  SidewaysText held;
  PrepareNormalText("held", settings, translator, held, nullptr);
  const std::string before = held.pending;

  struct Case {
    const char* name;
    std::string data;
    std::size_t cap;
  };
  // The null builder rejects any inline barcode. The second cap leaves only 20 bytes beyond the
  // held text, which the ten digits, line feed and reset string exceed. In the third case, 200
  // line feeds, each followed by the 15-byte reset string, need 3200 bytes against a cap of 1000.
  const Case cases[] = {
      {"inline barcode rejected", "\x1B|7Rs105d1e\n", escpos::kMaxTranslationBytes},
      {"held text and block over the cap", "0123456789\n", before.size() + 20},
      {"translation over the cap", std::string(200, '\n'), 1000},
  };
  for (const Case& c : cases) {
    const PreparedOutput out =
        PrepareNormalText(c.data, settings, translator, held, nullptr, c.cap);
    EXPECT_FALSE(out.submit) << c.name;
    // A rejected barcode and an overflow both report result code 106.
    EXPECT_EQ(out.resultCode, 106) << c.name;
    EXPECT_EQ(held.pending, before) << c.name;
  }
}

// ValidateText returns the translation's result code, and it also updates the TranslatorState that
// it shares with later calls.
TEST(ValidateText, AnswersTheTranslationsResult) {
  TranslationSettings settings;
  TranslatorState translator;
  EXPECT_EQ(escpos::ValidateText("plain \x1B|bC text", settings, translator, nullptr), 0);
  EXPECT_EQ(escpos::ValidateText("\x1B|7Rs104d1e", settings, translator, nullptr), 106);
  // Its translation takes part in the column counting.
  escpos::ValidateText("abcde\n", settings, translator, nullptr);
  EXPECT_EQ(translator.sidewaysMaxColumns, 16);  // 11 carried from the first call, 5 here
}

}  // namespace
