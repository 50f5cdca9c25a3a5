// What the translator carries across calls (column counting, logos), the
// inline barcode through the builder, and the output cap.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/text_preparation.h"
#include "output/translator.h"
#include "tests/output-text/byte_text.h"

namespace {

using escpos::InlineBarcodeRequest;
using escpos::TranslateEscapeSequences;
using escpos::TranslationSettings;
using escpos::TranslatorState;
using escpos_test::Bytes;
using escpos_test::Hex;

// Stands in for the barcode builder: records each request and answers with
// bytes that hold 00, as a 2D code's length fields do.
struct FakeBarcodeBuilder {
  // Each request seen, in order. The answer holds 00 at its fifth byte, so tests can check that
  // nothing is cut at a zero.
  std::vector<InlineBarcodeRequest> requests;
  std::string answer = std::string("\x1D\x28\x6B\x03\x00\x31\x43\x05", 8);

  // The returned builder captures this, so it must not be called after the FakeBarcodeBuilder is
  // gone. Symbology 105 gets an empty answer, which the translator treats as a rejection.
  escpos::InlineBarcodeBuilder AsBuilder() {
    return [this](const InlineBarcodeRequest& request) {
      requests.push_back(request);
      return request.symbology == 105 ? std::string() : answer;
    };
  }
};

// Prefixes ESC and bar, so case tables can write sequences as readable tails.
std::string Escaped(const std::string& sequenceTail) { return "\x1B|" + sequenceTail; }

// sidewaysMaxColumns keeps the widest line, counting double and scaled widths as multiples and
// joining lines split over calls. For example, width 3 then "ab" counts 6, and "abcde" after the
// line end counts 5. That shows the scale ended at the line end. Escapes and counted line feeds
// add no columns and end no line.
TEST(TranslatorColumns, WidestLineCountsDoubleWidthAndSpansCalls) {
  struct Case {
    const char* name;
    std::vector<std::string> calls;
    long widest;
  };
  const Case cases[] = {
      {"double width line", {"abc\n" + Escaped("2C") + "de\n"}, 4},
      {"scaled width", {Escaped("3hC") + "ab\nabcde\n"}, 6},
      {"line split over calls", {"ab", "cde\n"}, 5},
      {"tail after a line end is carried", {"x\nabcdef", "g\n"}, 7},
      {"escapes do not count", {Escaped("bC") + "ab" + Escaped("cA") + Escaped("3lF") + "\r"}, 2},
      {"line feeds by count end no line", {"ab" + Escaped("2lF") + "cd\n"}, 4},
      {"normal ends a scaled width", {Escaped("3hC") + "ab" + Escaped("N") + "cd\n"}, 8},
  };
  for (const Case& c : cases) {
    TranslationSettings settings;
    TranslatorState state;
    for (const std::string& call : c.calls)
      TranslateEscapeSequences(call, settings, state, nullptr);
    EXPECT_EQ(state.sidewaysMaxColumns, c.widest) << c.name;
  }
}

// Logo 1 is the top logo and 2 the bottom; any other number fails with 106. ESC|tL and ESC|bL
// insert the stored translations, while ESC|L without a selector stays as text.
TEST(TranslatorLogos, LogoSequencesInsertTheStoredTranslation) {
  TranslationSettings settings;
  TranslatorState state;
  ASSERT_EQ(escpos::SetLogoText(1, Escaped("cA") + "SHOP\n", settings, state, nullptr), 0);
  ASSERT_EQ(escpos::SetLogoText(2, Escaped("bC") + "BYE", settings, state, nullptr), 0);
  EXPECT_EQ(escpos::SetLogoText(3, "x", settings, state, nullptr), 106);

  const auto result = TranslateEscapeSequences(Escaped("tL") + "-" + Escaped("bL") + Escaped("L"),
                                               settings, state, nullptr);
  EXPECT_EQ(Hex(result.bytes),
            Hex(Bytes(std::string("1B 61 31 53 48 4F 50 0A ") + escpos_test::kResetA +
                      " 2D | 1B 45 31 42 59 45 | 1B 7C 4C")));
}

// The cap is 1023 bytes of logo text: 1024 fails, while 1023 is stored. Each failure, whether from
// the cap or from a rejected barcode, leaves "OLD" in place.
TEST(TranslatorLogos, FailedLogoKeepsTheOldOne) {
  TranslationSettings settings;
  TranslatorState state;
  FakeBarcodeBuilder builder;
  ASSERT_EQ(escpos::SetLogoText(1, "OLD", settings, state, nullptr), 0);
  // Over the logo cap: 1024 characters.
  EXPECT_EQ(escpos::SetLogoText(1, std::string(1024, 'x'), settings, state, nullptr), 106);
  // A rejected inline barcode.
  EXPECT_EQ(escpos::SetLogoText(1, Escaped("7R") + "s105d1e", settings, state, builder.AsBuilder()),
            106);
  EXPECT_EQ(state.topLogo, "OLD");
  EXPECT_EQ(escpos::SetLogoText(1, std::string(1023, 'y'), settings, state, nullptr), 0);
  EXPECT_EQ(state.topLogo, std::string(1023, 'y'));
}

// The count 33 is the block's exact length: s104, h80, w300, a-2, t-13, the 14-character data
// field and the closing e. Each lettered field reaches the request as a number, and the answer's
// bytes replace the block between "A" and "B".
TEST(TranslatorInlineBarcode, BlockValuesReachTheBuilderAndBytesKeepTheir00) {
  TranslationSettings settings;
  TranslatorState state;
  FakeBarcodeBuilder builder;
  const std::string block = "s104h80w300a-2t-13d4901234567894e";
  const auto result = TranslateEscapeSequences("A" + Escaped("33R") + block + "B", settings, state,
                                               builder.AsBuilder());
  ASSERT_EQ(builder.requests.size(), 1u);
  const InlineBarcodeRequest& r = builder.requests[0];
  EXPECT_EQ(r.data, "4901234567894");
  EXPECT_EQ(r.symbology, 104);
  EXPECT_EQ(r.height, 80);
  EXPECT_EQ(r.width, 300);
  EXPECT_EQ(r.alignment, -2);
  EXPECT_EQ(r.textPosition, -13);
  EXPECT_EQ(result.resultCode, 0);
  EXPECT_EQ(Hex(result.bytes), Hex("A" + builder.answer + "B"));
}

// Symbology defaults to 101, height to 255 and alignment to -1 when absent. Oversized numbers
// saturate at the 32-bit long maximum, and a bare "a-" yields 0. Unknown letters are skipped, and
// data bytes are taken as counted, so 00, ESC and bar inside them start no sequence.
TEST(TranslatorInlineBarcode, BlockEdgeCases) {
  struct Case {
    const char* name;
    std::string input;
    long symbology, height, alignment;
    std::string data;
  };
  const Case cases[] = {
      {"defaults", Escaped("3R") + "d5e", 101, 255, -1, "5"},
      {"huge values saturate", Escaped("24R") + "s99999999999999999999a-e", 2147483647, 255, 0, ""},
      {"negative and empty", Escaped("10R") + "h-7xyzd12e", 101, -7, -1, "12"},
      {"data hold any byte", Escaped("5R") + std::string("d\0\x1B|e", 5), 101, 255, -1,
       std::string("\0\x1B|", 3)},
  };
  for (const Case& c : cases) {
    TranslationSettings settings;
    TranslatorState state;
    FakeBarcodeBuilder builder;
    TranslateEscapeSequences(c.input, settings, state, builder.AsBuilder());
    ASSERT_EQ(builder.requests.size(), 1u) << c.name;
    EXPECT_EQ(builder.requests[0].symbology, c.symbology) << c.name;
    EXPECT_EQ(builder.requests[0].height, c.height) << c.name;
    EXPECT_EQ(builder.requests[0].alignment, c.alignment) << c.name;
    EXPECT_EQ(Hex(builder.requests[0].data), Hex(c.data)) << c.name;
  }
}

// A builder refusal, a missing builder and data over 1023 bytes all fail the call with 106. The
// text after the block is still translated and counted, giving 2 columns for "ab".
TEST(TranslatorInlineBarcode, RejectedCodeFailsButTheRestIsTranslated) {
  TranslationSettings settings;
  FakeBarcodeBuilder builder;
  struct Case {
    const char* name;
    escpos::InlineBarcodeBuilder makePrintBarCode;
    std::string block;
  };
  const Case cases[] = {
      {"builder rejects", builder.AsBuilder(), "s105d1e"},
      {"no builder yet", nullptr, "s104d1e"},
      {"data over 1023 bytes", builder.AsBuilder(), "d" + std::string(1024, '1') + "e"},
  };
  for (const Case& c : cases) {
    TranslatorState state;
    // The count equals the block's length, so the translator reaches the data field and the text
    // after it.
    const std::string input = Escaped(std::to_string(c.block.size()) + "R") + c.block + "ab\n";
    const auto result = TranslateEscapeSequences(input, settings, state, c.makePrintBarCode);
    EXPECT_EQ(result.resultCode, 106) << c.name;
    EXPECT_TRUE(result.barcodeRejected) << c.name;
    EXPECT_EQ(Hex(result.bytes), Hex(Bytes(std::string("61 62 0A ") + escpos_test::kResetA)))
        << c.name;
    EXPECT_EQ(state.sidewaysMaxColumns, 2) << c.name;
  }
  EXPECT_EQ(builder.requests.size(), 1u);  // oversized data never reaches the builder
}

// When the count of 40 runs past the end of the data, the whole sequence is copied as text and the
// builder is never called.
TEST(TranslatorInlineBarcode, BlockPastTheEndIsText) {
  TranslationSettings settings;
  TranslatorState state;
  FakeBarcodeBuilder builder;
  const auto result =
      TranslateEscapeSequences(Escaped("40R") + "d1e", settings, state, builder.AsBuilder());
  EXPECT_TRUE(builder.requests.empty());
  EXPECT_EQ(result.bytes, "\x1B|40Rd1e");
}

// Each state starts with non-zero counters, so an overflow that touched them would show. Ten line
// feeds, each with the 15-byte reset, need 160 bytes against a cap of 100. The 5000 feed sequences
// ask for 1,275,000 line feeds. The last check shows that output exactly at the cap still
// succeeds.
TEST(TranslatorCap, OverTheCapFailsWholeAndChangesNothing) {
  TranslationSettings settings;
  struct Case {
    const char* name;
    std::string input;
    std::size_t cap;
  };
  const std::string manyFeeds = [] {
    std::string s;
    for (int i = 0; i < 5000; ++i) s += "\x1B|255lF";
    return s;
  }();
  const Case cases[] = {
      {"reset strings after line feeds", std::string(10, '\n'), 100},
      {"counted line feeds", manyFeeds, escpos::kMaxTranslationBytes},
      {"unit feeds", "\x1B|99999999uF", 200},
      {"text exactly one over", std::string(65, 'x'), 64},
  };
  for (const Case& c : cases) {
    TranslatorState state;
    state.lineInProgress = true;
    state.carriedColumns = 3;
    state.sidewaysMaxColumns = 9;
    const auto result = TranslateEscapeSequences(c.input, settings, state, nullptr, c.cap);
    EXPECT_EQ(result.resultCode, 106) << c.name;
    EXPECT_TRUE(result.overflowed) << c.name;
    EXPECT_TRUE(result.bytes.empty()) << c.name;
    EXPECT_EQ(state.carriedColumns, 3) << c.name;
    EXPECT_EQ(state.sidewaysMaxColumns, 9) << c.name;
  }
  TranslatorState state;
  EXPECT_EQ(
      TranslateEscapeSequences(std::string(64, 'x'), settings, state, nullptr, 64).bytes.size(),
      64u);
}

// The receipt is well over 100 KB with styling on every line, and it must translate within the
// default cap. Its last 21 bytes are "TOTAL", the line feed and the 15-byte reset string.
TEST(TranslatorCap, LongReceiptTranslatesWhole) {
  // About 100 KB of receipt lines with styling on every line.
  std::string receipt;
  // Whole receipt blocks are appended until the size reaches 100 KB, so the data always ends with
  // a complete TOTAL line.
  while (receipt.size() < 100 * 1024)
    receipt += "\x1B|bCItem 0042\x1B|!bC      12.50\n\x1B|cA\x1B|2CTOTAL\n";
  TranslationSettings settings;
  TranslatorState state;
  const auto result = TranslateEscapeSequences(receipt, settings, state, nullptr);
  ASSERT_EQ(result.resultCode, 0);
  EXPECT_GT(result.bytes.size(), receipt.size());
  EXPECT_EQ(result.bytes.substr(result.bytes.size() - 21),
            Bytes(std::string("54 4F 54 41 4C 0A ") + escpos_test::kResetA));
}

}  // namespace
