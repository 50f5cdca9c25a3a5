/*
 * Turns decoded print data into a PreparedOutput by way of TranslateEscapeSequences and the line
 * settings. PrepareNormalText translates on a copy of the translator state, prefixes the line
 * reset string, and either submits the block or, while rotated, holds it in SidewaysText until a
 * block with a line end arrives; FlushPendingSidewaysText releases what is held when rotation
 * ends. ValidateText and SetLogoText reuse the same translation with the live translator state.
 */
#include "output/text_preparation.h"

#include <algorithm>

#include "output/line_settings.h"

namespace escpos {
namespace {

// Empty data also counts as blank, since find_first_not_of then finds nothing.
bool IsBlank(const std::string& data) { return data.find_first_not_of(' ') == std::string::npos; }

bool HasLineEnd(const std::string& bytes) {
  return bytes.find_first_of("\r\n") != std::string::npos;
}

// Line feeds that rotated text needs in front of it for the tallest
// character size the data asks for.
int RotatedExtraLines(const std::string& data) {
  struct Enlargement {
    const char* sequence;
    int lines;
  };
  static const Enlargement kEnlargements[] = {
      {"\x1B|3C", 1},  {"\x1B|4C", 1},  {"\x1B|2vC", 1}, {"\x1B|3vC", 2}, {"\x1B|4vC", 3},
      {"\x1B|5vC", 4}, {"\x1B|6vC", 5}, {"\x1B|7vC", 6}, {"\x1B|8vC", 7},
  };
  int lines = 0;
  // Takes the largest line count among the sequences present, so data asking for both 3vC and 6vC
  // needs 5 lines.
  for (const Enlargement& e : kEnlargements)
    if (e.lines > lines && data.find(e.sequence) != std::string::npos) lines = e.lines;
  return lines;
}

PreparedOutput Refuse() {
  PreparedOutput out;
  out.resultCode = kResultIllegal;
  return out;
}

PreparedOutput Submit(std::string bytes, bool textJob = true) {
  PreparedOutput out;
  out.submit = true;
  out.bytes = std::move(bytes);
  out.textJob = textJob;
  return out;
}

}  // namespace

PreparedOutput PrepareNormalText(const std::string& decoded, const TranslationSettings& settings,
                                 TranslatorState& translator, SidewaysText& sideways,
                                 const InlineBarcodeBuilder& makePrintBarCode, std::size_t cap) {
  if (IsBlank(decoded)) return PreparedOutput();

  // Raw commands some applications send through PrintNormal.
  if (decoded.size() == 3 && decoded[0] == '\x1C' && decoded[1] == '\x70')
    return Submit(decoded + '\x30', false);  // FS p n: print stored image n
  // Data that already ends in 00 is left for translation; otherwise one terminator byte is added,
  // which is why the cap check uses >=.
  if (decoded.size() > 1 && decoded[0] == '\x1B' && decoded[1] == '\x44' &&
      decoded.back() != '\0') {
    if (decoded.size() >= cap) return Refuse();
    return Submit(decoded + '\0', false);  // ESC D: tab positions need their terminator
  }

  const bool rotated = settings.sidewaysMode != 0;
  // Translating on a copy leaves the caller's state untouched when the output overflows.
  TranslatorState newTranslator = translator;
  TranslationResult translation =
      TranslateEscapeSequences(decoded, settings, newTranslator, makePrintBarCode, cap);
  if (translation.overflowed) return Refuse();
  translator = newTranslator;  // a rejected barcode still counts its columns
  if (translation.resultCode != kResultSuccess) return Refuse();

  const std::string& prefix = LineResetString(settings.fontType, settings.recLineChars);
  std::string block;
  // Held text from earlier blocks goes first, so consecutive rotated blocks join into one line.
  if (rotated) {
    const std::size_t size = sideways.pending.size() + prefix.size() + translation.bytes.size();
    if (size > cap) return Refuse();
    block.reserve(size);
    block += sideways.pending;
    block += prefix;
  } else {
    // The 3 covers the spacing command and its parameter byte.
    if (prefix.size() + 3 + translation.bytes.size() > cap) return Refuse();
    block += prefix;
    block += '\x1B';
    block += '\x33';
    block += static_cast<char>(
        LineSpacingByte(settings.recLineSpacing, settings.mapMode, settings.thermal));
  }
  block += translation.bytes;
  if (!rotated) return Submit(std::move(block));

  // Keeps the tallest enlargement seen across the held blocks.
  const int extraLines = std::max(sideways.extraLines, RotatedExtraLines(decoded));
  if (!HasLineEnd(block)) {
    sideways.pending = std::move(block);
    sideways.extraLines = extraLines;
    return PreparedOutput();
  }
  // The leading line feeds count toward the cap as well.
  if (block.size() + static_cast<std::size_t>(extraLines) > cap) return Refuse();
  sideways.pending.clear();
  sideways.extraLines = 0;
  return Submit(std::string(static_cast<std::size_t>(extraLines), '\n') + block);
}

long ValidateText(const std::string& decoded, const TranslationSettings& settings,
                  TranslatorState& translator, const InlineBarcodeBuilder& makePrintBarCode) {
  return TranslateEscapeSequences(decoded, settings, translator, makePrintBarCode).resultCode;
}

long SetLogoText(long location, const std::string& data, const TranslationSettings& settings,
                 TranslatorState& translator, const InlineBarcodeBuilder& makePrintBarCode) {
  // The location is checked before translating, so a bad location leaves the translator state
  // unchanged.
  if (location != 1 && location != 2) return kResultIllegal;
  TranslationResult logo =
      TranslateEscapeSequences(data, settings, translator, makePrintBarCode, kMaxLogoBytes);
  if (logo.resultCode != kResultSuccess) return logo.resultCode;
  (location == 1 ? translator.topLogo : translator.bottomLogo) = std::move(logo.bytes);
  return kResultSuccess;
}

// Held blocks carry no line end of their own, so one is appended; the line's carried columns then
// update the widest-line count and the line state is cleared.
std::string FlushPendingSidewaysText(SidewaysText& sideways, TranslatorState& translator) {
  if (sideways.pending.empty()) return std::string();
  std::string bytes(static_cast<std::size_t>(sideways.extraLines), '\n');
  bytes += sideways.pending;
  bytes += '\n';
  sideways.pending.clear();
  sideways.extraLines = 0;
  if (translator.lineInProgress && translator.carriedColumns > translator.sidewaysMaxColumns)
    translator.sidewaysMaxColumns = translator.carriedColumns;
  translator.lineInProgress = false;
  translator.carriedColumns = 0;
  return bytes;
}

}  // namespace escpos
