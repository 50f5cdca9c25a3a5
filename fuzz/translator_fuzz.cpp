// Fuzz target over the translator and the text preparation: print data and the settings it is
// translated with, each call's promises checked (caps, result codes, state left alone on
// overflow, plain text copied through), then the preparation, validation and logo paths; and the
// same bytes read as tokens of a model (fuzz/translator_model.h), whose data must translate
// into exactly the bytes the model gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/translator_model.h"
#include "output/line_settings.h"
#include "output/text_preparation.h"
#include "output/translator.h"
#include "output/translator_barcode_link.h"

using namespace escpos;

namespace {

// Aborting turns each broken promise into a crash that the fuzzer records, along with the input
// that caused it.
void Require(bool ok) {
  if (!ok) std::abort();
}

TranslationSettings PickSettings(FuzzedDataProvider& in) {
  // Boundary values for the column, spacing, cut and drawer fields: zero, small counts, negatives,
  // and the 32-bit extremes that can overflow column arithmetic.
  static const long kNumbers[] = {
      0, 1, 5, 24, 30, 42, 56, -5, 100000, 2147483647L, -2147483647L - 1};
  auto number = [&in] { return in.PickValueInArray(kNumbers); };
  TranslationSettings s;
  s.fontType = in.ConsumeIntegralInRange(0, 3);
  s.recLineChars = number();
  s.recLineSpacing = number();
  s.recLinesToPaperCut = number();
  s.mapMode = in.ConsumeIntegralInRange(0, 5);
  s.thermal = in.ConsumeBool();
  s.drawerOpen = number();
  s.cutMethod = in.ConsumeIntegralInRange(0, 3);
  s.topLogo = in.ConsumeIntegralInRange(0, 7);
  s.topLogoAlign = in.ConsumeIntegralInRange(0, 3);
  s.drawerClosed = in.ConsumeBool();
  s.sidewaysMode = in.ConsumeIntegralInRange(0, 2);
  s.bitmapStored = in.ConsumeBool();
  return s;
}

// This is the expected output for data with no ESC: every byte is copied, and after each '\n' the
// reset string is added. For example, "a\nb" gives "a\n" + reset + "b".
std::string PlainTextWithResets(const std::string& data, const std::string& reset) {
  std::string out;
  for (char c : data) {
    out += c;
    if (c == '\n') out += reset;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider in(bytes, size);
  const TranslationSettings settings = PickSettings(in);
  BarcodeSettings barcodes;
  barcodes.mapMode = in.ConsumeIntegralInRange(0, 4);
  barcodes.recLineChars = in.PickValueInArray({42L, 56L, 0L});
  barcodes.cellSize1D = in.ConsumeIntegralInRange(0, 7);
  barcodes.cellSize2D = in.ConsumeIntegralInRange(0, 11);
  const InlineBarcodeBuilder builder = InlineBarcodeBuilderFor(barcodes);
  // Half the runs use the translator's own maximum; the rest use a small cap from 0 to 4096, so
  // that the overflow path is reached.
  const size_t cap =
      in.ConsumeBool() ? kMaxTranslationBytes : in.ConsumeIntegralInRange<size_t>(0, 4096);
  const std::string data = in.ConsumeRemainingBytesAsString();

  TranslatorState state;
  // Font types 1 and 3 start mid-line and 0 and 2 at a line's beginning, so both starting states
  // are exercised.
  state.lineInProgress = settings.fontType & 1;
  // This copy lets the overflow branch check that the state was left exactly as it was.
  const TranslatorState before = state;
  const TranslationResult r = TranslateEscapeSequences(data, settings, state, builder, cap);
  Require(r.bytes.size() <= cap);
  Require(r.resultCode == kResultSuccess || r.resultCode == kResultIllegal);
  if (r.overflowed) {
    Require(r.bytes.empty() && r.resultCode == kResultIllegal);
    Require(state.carriedColumns == before.carriedColumns &&
            state.sidewaysMaxColumns == before.sidewaysMaxColumns &&
            state.lineInProgress == before.lineInProgress);
  } else {
    // Without overflow, an illegal result occurs exactly when an inline barcode was rejected, and
    // for no other reason.
    Require((r.resultCode == kResultIllegal) == r.barcodeRejected);
    if (data.find('\x1B') == std::string::npos)
      Require(r.bytes ==
              PlainTextWithResets(data, LineResetString(settings.fontType, settings.recLineChars)));
  }
  Require(state.carriedColumns >= 0 && state.sidewaysMaxColumns >= 0);

  SidewaysText held;
  // This reuses the state left by the first translation; `held` collects the sideways text, which
  // is flushed once its bounds are checked.
  const PreparedOutput out = PrepareNormalText(data, settings, state, held, builder, cap);
  if (out.submit) Require(out.bytes.size() <= cap && out.resultCode == kResultSuccess);
  Require(held.pending.size() <= kMaxTranslationBytes);
  Require(held.extraLines >= 0 && held.extraLines <= 7);
  FlushPendingSidewaysText(held, state);

  const long valid = ValidateText(data, settings, state, builder);
  Require(valid == kResultSuccess || valid == kResultIllegal);
  // The logo slot comes from the parity of the data length: an even length gives 1, an odd one 2.
  const long logo =
      SetLogoText(1 + static_cast<long>(data.size() % 2), data, settings, state, builder);
  Require(logo == kResultSuccess || logo == kResultIllegal);
  Require(state.topLogo.size() <= kMaxLogoBytes && state.bottomLogo.size() <= kMaxLogoBytes);

  // The model reads the same bytes as two-byte tokens and assumes the beginning of a line, so its
  // data is translated with a fresh state and no cap argument.
  const translator_model::ModelCase model = translator_model::Build(data, settings);
  TranslatorState fresh;
  const TranslationResult translated =
      TranslateEscapeSequences(model.data, settings, fresh, builder);
  // Only the sizes are printed; the input that reproduces the mismatch is kept by the fuzzer after
  // the abort.
  if (translated.resultCode != kResultSuccess || translated.bytes != model.expected) {
    std::fprintf(stderr, "translator: %zu bytes of data gave %zu bytes, the model %zu\n",
                 model.data.size(), translated.bytes.size(), model.expected.size());
    std::abort();
  }
  return 0;
}
