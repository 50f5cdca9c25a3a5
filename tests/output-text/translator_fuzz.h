// Fuzz driver over arbitrary print data and settings: random inputs built
// from escape-sequence fragments and raw bytes, checked against properties
// that hold for every input, also in the Windows build (32-bit long).
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "output/line_settings.h"
#include "output/text_preparation.h"
#include "output/translator.h"

namespace escpos_test {

// Joins up to 120 picks. Each pick is either a fragment that forms escape sequences, numbers or
// barcode blocks, or a single random byte.
inline std::string RandomPrintData(std::mt19937& rng) {
  static const char* const kFragments[] = {
      "\x1B|",
      "\x1B|!",
      "*",
      "!",
      "\x1B",
      "|",
      "\n",
      "\r",
      "-",
      "0",
      "1",
      "2",
      "3",
      "4",
      "5",
      "8",
      "9",
      "99999999999999999999",
      "255",
      "b",
      "u",
      "r",
      "v",
      "h",
      "i",
      "s",
      "l",
      "f",
      "t",
      "c",
      "a",
      "d",
      "e",
      "w",
      "x",
      "A",
      "B",
      "C",
      "E",
      "F",
      "L",
      "N",
      "P",
      "R",
      "T",
      "Z",
      "rvC",
      "lF",
      "uF",
      "hC",
      "vC",
      "33R",
      "s104h80w300a-2t-13d4901234567894e",
      "s105d1e",
      " ",
      "text",
  };
  // uniform_int_distribution is inclusive, so an input holds 0 to 120 picks.
  std::uniform_int_distribution<int> fragmentCount(0, 120);
  // The upper bound equals the fragment count, one past the last index. That extra slot selects a
  // random byte instead of a fragment.
  std::uniform_int_distribution<int> pick(0,
                                          static_cast<int>(sizeof kFragments / sizeof *kFragments));
  std::uniform_int_distribution<int> byte(0, 255);
  std::string data;
  for (int n = fragmentCount(rng); n > 0; --n) {
    const int i = pick(rng);
    if (i == static_cast<int>(sizeof kFragments / sizeof *kFragments))
      data += static_cast<char>(byte(rng));  // any byte, 00 included
    else data += kFragments[i];
  }
  return data;
}

// Draws each setting from small tables that include 0, negative values and both 32-bit long
// limits, so that saturation and clamping paths run. any(8) picks one of the nine table entries.
inline escpos::TranslationSettings RandomSettings(std::mt19937& rng) {
  static const long kLineChars[] = {33, 40, 42, 48, 54, 56, 0, -1, 2147483647L};
  static const long kNumbers[] = {0, 1, 5, 24, 30, -5, 100000, 2147483647L, -2147483647L - 1};
  auto any = [&rng](int limit) { return std::uniform_int_distribution<int>(0, limit)(rng); };
  escpos::TranslationSettings s;
  s.fontType = any(3);
  s.recLineChars = kLineChars[any(8)];
  s.recLineSpacing = kNumbers[any(8)];
  s.recLinesToPaperCut = kNumbers[any(8)];
  s.mapMode = any(5);
  s.thermal = any(1) != 0;
  s.drawerOpen = kNumbers[any(8)];
  s.cutMethod = any(3);
  s.topLogo = any(7);
  s.topLogoAlign = any(3);
  s.drawerClosed = any(1) != 0;
  s.sidewaysMode = any(2);
  s.bitmapStored = any(3) == 0;
  return s;
}

// Without escape sequences, the translator must copy each byte unchanged and add the reset string
// after every line feed.
inline std::string ExpectedPlainText(const std::string& data, const std::string& reset) {
  std::string out;
  for (char c : data) {
    out += c;
    if (c == '\n') out += reset;
  }
  return out;
}

// Returns an empty string when every property held, else what failed.
inline std::string RunTranslatorFuzz(std::uint32_t seed, int iterations) {
  std::mt19937 rng(seed);
  // Refuses symbology 105 by returning an empty string. For any other symbology it answers with a
  // five-byte prefix containing 00, followed by the data.
  const escpos::InlineBarcodeBuilder builder = [](const escpos::InlineBarcodeRequest& r) {
    if (r.symbology == 105) return std::string();
    return std::string("\x1D\x28\x6B\x03\x00", 5) + r.data;
  };
  // The state and the held text persist across iterations, so carried columns, logos and pending
  // rotated text build up the way they would across real calls.
  escpos::TranslatorState state;
  escpos::SidewaysText held;
  for (int i = 0; i < iterations; ++i) {
    const std::string data = RandomPrintData(rng);
    const escpos::TranslationSettings settings = RandomSettings(rng);
    // Roughly one iteration in four uses a small cap of 16 to 2063 bytes, which makes overflow
    // paths common.
    const std::size_t cap = (rng() % 4 == 0) ? 16 + rng() % 2048 : escpos::kMaxTranslationBytes;
    const std::string where =
        " (seed " + std::to_string(seed) + ", iteration " + std::to_string(i) + ")";

    // A snapshot taken before translating, so an overflow can be checked for leaving the counters
    // untouched.
    const escpos::TranslatorState before = state;
    const escpos::TranslationResult r =
        escpos::TranslateEscapeSequences(data, settings, state, builder, cap);
    if (r.bytes.size() > cap) return "output over the cap" + where;
    if (r.resultCode != 0 && r.resultCode != 106) return "unexpected result code" + where;
    // An overflowing translation must fail as a whole. It may leave no bytes, must report 106, and
    // must not change carriedColumns, sidewaysMaxColumns or lineInProgress.
    if (r.overflowed &&
        (!r.bytes.empty() || r.resultCode != 106 || state.carriedColumns != before.carriedColumns ||
         state.sidewaysMaxColumns != before.sidewaysMaxColumns ||
         state.lineInProgress != before.lineInProgress))
      return "overflow left output or state behind" + where;
    // Without overflow, 106 must appear exactly when the inline barcode was rejected.
    if (!r.overflowed && (r.resultCode == 106) != r.barcodeRejected)
      return "result code disagrees with the barcode outcome" + where;
    if (state.carriedColumns < 0 || state.sidewaysMaxColumns < 0)
      return "negative column count" + where;
    // This check applies only when the data holds no ESC and the translation did not overflow.
    if (data.find('\x1B') == std::string::npos && !r.overflowed &&
        r.bytes != ExpectedPlainText(
                       data, escpos::LineResetString(settings.fontType, settings.recLineChars)))
      return "plain text not copied through" + where;

    // The same data goes through PrepareNormalText with the same cap. Any submitted block must fit
    // the cap and carry code 0.
    const escpos::PreparedOutput out =
        escpos::PrepareNormalText(data, settings, state, held, builder, cap);
    if (out.submit && (out.bytes.size() > cap || out.resultCode != 0))
      return "prepared block over the cap" + where;
    if (held.pending.size() > escpos::kMaxTranslationBytes)
      return "held rotated text over the cap" + where;
    // Occasional flushes and logo updates mix those paths into the shared state between
    // translations.
    if (rng() % 16 == 0) escpos::FlushPendingSidewaysText(held, state);
    if (rng() % 32 == 0)
      escpos::SetLogoText(1 + static_cast<long>(rng() % 2), data, settings, state, builder);
    // Logo text may never exceed kMaxLogoBytes, whether or not SetLogoText failed.
    if (state.topLogo.size() > escpos::kMaxLogoBytes ||
        state.bottomLogo.size() > escpos::kMaxLogoBytes)
      return "logo over its cap" + where;
  }
  return std::string();
}

}  // namespace escpos_test
