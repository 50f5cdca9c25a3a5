// The inline barcode through the real barcode builder.
#include <gtest/gtest.h>

#include "output/translator_barcode_link.h"

#include <cstdint>
#include <string>
#include <vector>

#include "tests/output-text/byte_text.h"

namespace {

// Builds the expected bytes by calling BuildBarcodeCommand directly with the InlineEscape entry.
// The translator's output can then be compared with the builder's own bytes.
std::string Direct(const escpos::BarcodeArgs& args, const escpos::BarcodeSettings& settings) {
  std::vector<std::uint8_t> bytes;
  escpos::BuildBarcodeCommand(args, settings, escpos::BarcodeEntry::InlineEscape, bytes);
  return std::string(bytes.begin(), bytes.end());
}

// The count in ESC|nR is computed from the block's size, so the whole block is consumed. The
// trailing "x" checks that translation resumes right after it. The QR case makes sure command
// bytes containing 00 survive whole rather than being cut at the first zero.
TEST(TranslatorBarcodeLink, InlineCodesAreTheBuildersBytesWhole) {
  escpos::BarcodeSettings barcodeSettings;
  barcodeSettings.recLineChars = 42;
  const auto builder = escpos::InlineBarcodeBuilderFor(barcodeSettings);
  struct Case {
    const char* name;
    std::string block;
    escpos::BarcodeArgs args;
  };
  std::vector<Case> cases(2);
  cases[0] = {"EAN-13", "s104h80w300a-2t-13d4901234567894e", {}};
  cases[0].args = {"4901234567894", 104, 80, 300, -2, -13};
  cases[1] = {"QR code, length fields hold 00", "s204h200w200a-1t-11dHELLOe", {}};
  cases[1].args = {"HELLO", 204, 200, 200, -1, -11};
  for (const Case& c : cases) {
    const std::string expected = Direct(c.args, barcodeSettings);
    ASSERT_FALSE(expected.empty()) << c.name;
    if (c.args.symbology == 204) {
      ASSERT_NE(expected.find('\0'), std::string::npos) << "a QR code command carries 00";
    }
    escpos::TranslationSettings settings;
    escpos::TranslatorState state;
    const std::string input = "\x1B|" + std::to_string(c.block.size()) + "R" + c.block + "x";
    const auto result = escpos::TranslateEscapeSequences(input, settings, state, builder);
    EXPECT_EQ(result.resultCode, 0) << c.name;
    EXPECT_EQ(escpos_test::Hex(result.bytes), escpos_test::Hex(expected + "x")) << c.name;
  }
}

// Symbology 105 is refused by the builder made from default BarcodeSettings. The translation then
// reports 106, and the block contributes no bytes.
TEST(TranslatorBarcodeLink, RefusedSymbologyFailsTheTranslation) {
  const auto builder = escpos::InlineBarcodeBuilderFor(escpos::BarcodeSettings());
  escpos::TranslationSettings settings;
  escpos::TranslatorState state;
  const auto result = escpos::TranslateEscapeSequences("\x1B|7Rs105d1e", settings, state, builder);
  EXPECT_EQ(result.resultCode, 106);
  EXPECT_TRUE(result.bytes.empty());
}

}  // namespace
