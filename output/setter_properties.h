// The printer's property setters (SetPropertyNumber's Do... calls) as pure
// functions: the current values and the value asked for in, the new values,
// the answer and any printer command out. SetPropertyNumber keeps its own
// claim check; the page-mode setters are in page_mode.h.
#pragma once

#include <string>

#include "output/setter_submissions.h"

namespace escpos {

// The character sets the printer has a code table for (CharacterSetList).
extern const char kCharacterSetList[];

// The property members the setters write.
struct SetterProperties {
  long asyncMode = 0;
  long characterSet = 437;
  long jrnLetterQuality = 0;
  long jrnLineChars = 0;
  long jrnLineHeight = 0;
  long jrnLineSpacing = 0;
  long jrnLineWidth = 0;
  long mapMode = 1;  // 1 dots, 2 twips, 3 1/1000 inch, 4 1/100 mm
  long recLetterQuality = 0;
  long recLineChars = 42;
  long recLineHeight = 24;
  long recLineSpacing = 30;
  long recLineWidth = 512;
  long rotateSpecial = 0;
  long powerNotify = 0;
  long powerState = 2000;
};

// What the setters read besides the properties.
struct SetterContext {
  bool enabled = false;                              // DeviceEnabled
  int sidewaysMode = 0;                              // m_nSidewaysMode: not 0 while rotated
  std::string characterSetList = kCharacterSetList;  // CharacterSetList
};

// ResultCode of a cartridge setter refusing a value other than 0 while disabled.
constexpr long kCartridgeRefused = 2000;

struct SetterOutcome {
  bool handled = false;         // the index has a setter here
  SubmissionPlan plan;          // the answer: a refusal, 0, or a command whose result is it
  SetterProperties properties;  // the values after the call (unchanged when refused)
};

// Runs the setter of property `index` (8001 AsyncMode ... 13 PowerNotify).
// An index without a setter here comes back not handled, nothing changed.
SetterOutcome ApplyNumberSetter(long index, long value, const SetterProperties& current,
                                const SetterContext& context);

// k of ESC t k for a CharacterSet value; 0 (code page 437) for values without a table.
unsigned char CharacterCodeTable(long characterSet);

// Whether `value` is one of the comma-separated numbers of `list`.
bool CharacterSetListed(long value, const std::string& list);

// RecLineChars as the printer can print it: 33, 40, 42 and 56 as they are,
// other values up to 42 become 42, above 42 become 56.
long SupportedRecLineChars(long requested);

// Line width, height and spacing in the units of `newMapMode`, the spacing
// carried over from `current.mapMode`. `newMapMode` must be 1..4.
SetterProperties ConvertToMapMode(const SetterProperties& current, long newMapMode);

// The methods whose capabilities the printer reports as absent (statistics,
// firmware, ChangePrintSide, MarkFeed, DrawRuledLine, the slip insertion and
// removal) answer this once the caller's claim and enable checks pass; they
// send nothing.
constexpr long kAbsentCapabilityResult = 106;

}  // namespace escpos
