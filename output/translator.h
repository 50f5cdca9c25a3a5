// TranslateEscapeSequences: OPOS escape sequences in print data -> ESC/POS bytes.
//
// A pure function of its inputs. The printer object gathers the properties and
// settings it reads into TranslationSettings, keeps TranslatorState as members
// across calls (column counting, logos) and applies the outcome: it sends the
// bytes, or on a failure stores ResultCode 106 and sends nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace escpos {

// Translations longer than this fail with 106 and send nothing. Large enough
// for any real receipt (a 100 KB text with a reset string after every line
// stays far below it), small enough that a hostile ESC|#lF or ESC|#uF cannot
// exhaust memory.
constexpr std::size_t kMaxTranslationBytes = 1024 * 1024;
// A translated logo is inserted by every ESC|tL / ESC|bL, so it stays small.
constexpr std::size_t kMaxLogoBytes = 1023;
// Counted repetitions (ESC|#lF, the cut's line feeds) saturate here.
constexpr long kMaxLineFeeds = 255;
// Unit feeds saturate at 255 lines of 50 dots.
constexpr long kMaxUnitFeedDots = 50 * 255;
// Barcode data of an inline barcode longer than this is rejected like a bad code.
constexpr std::size_t kMaxInlineBarcodeData = 1023;

constexpr long kResultSuccess = 0;
constexpr long kResultIllegal = 106;

// What the translator reads of the printer object: properties, the settings
// record and the port's drawer state, as they are at the time of the call.
struct TranslationSettings {
  int fontType = 0;             // FontType 0..2
  long recLineChars = 42;       // RecLineChars
  long recLineSpacing = 30;     // RecLineSpacing, in MapMode units
  long recLinesToPaperCut = 5;  // RecLinesToPaperCut
  long mapMode = 1;             // MapMode: 1 dots, 2 twips, 3 1/1000 inch, 4 1/100 mm
  bool thermal = true;          // IsThermalPrinter
  long drawerOpen = 0;          // DrawerOpen: not 0 pulses the drawer with a cut
  int cutMethod = 0;            // CutMethod 0..2
  int topLogo = 0;              // TopLogo 0..6: stored image printed after a cut
  int topLogoAlign = 0;         // TopLogoAlign 0 left, 1 centre, 2 right
  bool drawerClosed = true;     // the port's m_DrawerState reads 0
  int sidewaysMode = 0;         // m_nSidewaysMode: 0 normal, 1 left, 2 right
  bool bitmapStored = false;    // m_bBitmapStored: ESC|#B is left for the output stage
};

// Members of the printer object that translations share across calls.
struct TranslatorState {
  bool lineInProgress = false;  // m_bLineInProgress: a call ended inside a line
  long carriedColumns = 0;      // m_nCarriedColumns: that line's columns so far
  long sidewaysMaxColumns = 0;  // m_nSidewaysMaxColumns: widest line; RotatePrint resets it
  std::string topLogo;          // m_strTopLogo, translated bytes
  std::string bottomLogo;       // m_strBottomLogo, translated bytes
};

// One inline barcode (ESC|#R) as parsed from its parameter block.
struct InlineBarcodeRequest {
  std::string data;  // explicit length; may hold any byte
  long symbology = 101;
  long height = 255;
  long width = 512;
  long alignment = -1;
  long textPosition = -11;
};

// The barcode builder (MakePrintBarCode): returns the ESC/POS bytes of the
// code, or an empty string when it rejects the request. An empty function
// object rejects every request.
using InlineBarcodeBuilder = std::function<std::string(const InlineBarcodeRequest&)>;

struct TranslationResult {
  long resultCode = kResultSuccess;  // 0, or 106 (rejected barcode or over the cap)
  std::string bytes;                 // empty when overflowed
  bool barcodeRejected = false;      // the caller stores 106 in ResultCode
  bool overflowed = false;           // output passed the cap; state left unchanged
};

// Translates `length` bytes of `source` (00 is an ordinary byte) into at most
// `cap` bytes. On success or a rejected barcode, `state` takes the new column
// counting; on overflow it is left as it was.
TranslationResult TranslateEscapeSequences(const unsigned char* source, std::size_t length,
                                           const TranslationSettings& settings,
                                           TranslatorState& state,
                                           const InlineBarcodeBuilder& makePrintBarCode,
                                           std::size_t cap = kMaxTranslationBytes);

inline TranslationResult TranslateEscapeSequences(const std::string& source,
                                                  const TranslationSettings& settings,
                                                  TranslatorState& state,
                                                  const InlineBarcodeBuilder& makePrintBarCode,
                                                  std::size_t cap = kMaxTranslationBytes) {
  return TranslateEscapeSequences(reinterpret_cast<const unsigned char*>(source.data()),
                                  source.size(), settings, state, makePrintBarCode, cap);
}

}  // namespace escpos
