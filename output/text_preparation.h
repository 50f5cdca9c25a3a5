// The device-free part of PrintNormal, PrintImmediate, ValidateData and
// SetLogo: from decoded print data to the bytes the output routine submits.
// The printer object checks Claimed/DeviceEnabled, decodes BinaryConversion,
// calls these and applies the outcome (ResultCode, the submission).
// PrintImmediate runs PrintNormal's preparation; PrintTwoNormal is refused
// with 106 before any of this.
#pragma once

#include <cstddef>
#include <string>

#include "output/translator.h"

namespace escpos {

// Rotated text waiting for a line end (members of the printer object).
// m_nSidewaysMode itself is TranslationSettings::sidewaysMode.
struct SidewaysText {
  std::string pending;  // m_strSidewaysText; its size is m_nSidewaysTextLength
  int extraLines = 0;   // m_nSidewaysExtraLines: line feeds before the next rotated block (0..7)
};

struct PreparedOutput {
  long resultCode = kResultSuccess;  // the method's ResultCode unless `submit` is set
  bool submit = false;               // hand `bytes` to SubmitOutput; its result is the method's
  std::string bytes;                 // explicit length; may hold 00 bytes
  // False for the raw pass-through commands: their bytes are parameters, never searched for
  // picture escapes by the output stage.
  bool textJob = true;
};

// PrintNormal after decoding: blank data sends nothing; FS p n and ESC D data
// pass through raw; everything else is translated and prefixed with the line
// reset string and (not rotated) ESC 3 n; rotated text is held until a block
// brings a line end. Over `cap` bytes it answers 106 and changes no state.
PreparedOutput PrepareNormalText(const std::string& decoded, const TranslationSettings& settings,
                                 TranslatorState& translator, SidewaysText& sideways,
                                 const InlineBarcodeBuilder& makePrintBarCode,
                                 std::size_t cap = kMaxTranslationBytes);

// ValidateData after decoding: 0 when the data would translate, else 106.
// Checks no station and sends nothing; the column counting takes part.
long ValidateText(const std::string& decoded, const TranslationSettings& settings,
                  TranslatorState& translator, const InlineBarcodeBuilder& makePrintBarCode);

// SetLogo after the state checks: Location 1 top, 2 bottom, else 106. The
// data (not decoded) is translated now and stored; a failed translation,
// or one longer than kMaxLogoBytes, answers 106 and keeps the old logo.
long SetLogoText(long location, const std::string& data, const TranslationSettings& settings,
                 TranslatorState& translator, const InlineBarcodeBuilder& makePrintBarCode);

// Rotated text still waiting when rotation ends, ended with a line feed so
// that it is printed before the page is (empty when nothing waits). Counts
// the finished line's width for the page height.
std::string FlushPendingSidewaysText(SidewaysText& sideways, TranslatorState& translator);

}  // namespace escpos
