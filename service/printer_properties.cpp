/*
 * Defines which printer indexes the property store holds, their starting values and the SetRule
 * for each writable index. The layout is two index ranges, each filtered by a predicate. The
 * constructor and IsHandled share that one layout, so changing a range or a predicate changes both
 * what is stored and what GetPropertyNumber answers. The constructor then writes kDefaults over
 * the layout.
 */
#include "service/printer_properties.h"

#include "runtime/opos_codes.h"

namespace printer_core {

namespace {

constexpr long kPtrFirst = PIDXPtr_AsyncMode, kPtrLast = PIDXPtr_PageModeVerticalPosition;
constexpr long kCapFirst = PIDXPtr_CapConcurrentJrnRec, kCapLast = PIDX_PTR + 563;

// Inside the printer range, offsets 37, 38, 40, 42 and 43 from PIDX_PTR are left out of the
// layout; every other index there is held.
bool PrinterHandled(long index) {
  switch (index) {
    case PIDX_PTR + 37:
    case PIDX_PTR + 38:
    case PIDX_PTR + 40:
    case PIDX_PTR + 42:
    case PIDX_PTR + 43: return false;
    default: return true;
  }
}

// Drops offsets 550 to 552, 556 and 557. For example, PIDX_PTR + 551 gives n = 551, inside
// 550..552, so false; PIDX_PTR + 553 gives true.
bool CapabilityHandled(long index) {
  const long n = index - PIDX_PTR;
  return !((n >= 550 && n <= 552) || n == 556 || n == 557);
}

struct Default {
  long index;
  long value;
};

// The constructor writes these in order. An index not listed keeps the store's starting value, and
// a repeated index would end with its last entry.
const Default kDefaults[] = {
    {PIDXPtr_CharacterSet, 437},
    {PIDXPtr_MapMode, 1},
    {PIDXPtr_RecLineChars, 42},
    {PIDXPtr_RecLineHeight, 24},
    {PIDXPtr_RecLineSpacing, 30},
    {PIDXPtr_RecLinesToPaperCut, 5},
    {PIDXPtr_RecLineWidth, 512},
    {PIDXPtr_RecSidewaysMaxChars, 69},
    {PIDXPtr_RecSidewaysMaxLines, 17},
    {PIDXPtr_ErrorLevel, PTR_EL_NONE},
    {PIDXPtr_RotateSpecial, 1},
    {PIDXPtr_PageModeDescriptor, 10},
    {PIDXPtr_PageModePrintDirection, 1},
    {PIDXPtr_PageModeStation, PTR_S_RECEIPT},
    {PIDXPtr_CapCoverSensor, 1},
    {PIDXPtr_CapRecBarCode, 1},
    {PIDXPtr_CapRecBitmap, 1},
    {PIDXPtr_CapRecBold, 1},
    {PIDXPtr_CapRecDhigh, 1},
    {PIDXPtr_CapRecDwide, 1},
    {PIDXPtr_CapRecDwideDhigh, 1},
    {PIDXPtr_CapRecEmptySensor, 1},
    {PIDXPtr_CapRecLeft90, 1},
    {PIDXPtr_CapRecPapercut, 1},
    {PIDXPtr_CapRecPresent, 1},
    {PIDXPtr_CapRecRight90, 1},
    {PIDXPtr_CapRecUnderline, 1},
    {PIDXPtr_CapTransaction, 1},
    {PIDXPtr_CapRecColor, 1},
    {PIDXPtr_CapRecPageMode, 1},
    {PIDXPtr_CapCharacterSet, 998},
};

// The printer's own properties: its numbers and its capabilities, less the indexes it does not
// answer.
const opos_runtime::PropertyRange kPrinterRanges[] = {
    {kPtrFirst, kPtrLast, &PrinterHandled},
    {kCapFirst, kCapLast, &CapabilityHandled},
};
// The 2 is the length of kPrinterRanges, written by hand.
const opos_runtime::PropertyLayout kPrinterLayout = {kPrinterRanges, 2};

}  // namespace

PrinterProperties::PrinterProperties() : PropertyStore(kPrinterLayout) {
  for (const Default& d : kDefaults) Set(d.index, d.value);
}

// Asks the layout, not an instance, so it answers the same before and after any Set.
bool PrinterProperties::IsHandled(long index) { return Holds(kPrinterLayout, index); }

// Any index not listed, unknown ones included, gives Ignore. The seven Output indexes are exactly
// the cases DoOutputSetter dispatches. RecLineHeight and RecLineWidth are plain Store even though
// ApplySetterOutcome also writes them.
SetRule SetRuleFor(long index) {
  switch (index) {
    case PIDX_DeviceEnabled: return SetRule::DeviceEnabled;
    case PIDX_FreezeEvents: return SetRule::FreezeEvents;
    case PIDX_BinaryConversion: return SetRule::BinaryConversion;
    case PIDX_PowerNotify: return SetRule::PowerNotify;
    case PIDXPtr_AsyncMode: return SetRule::AsyncMode;
    case PIDXPtr_FlagWhenIdle: return SetRule::FlagWhenIdle;
    case PIDXPtr_JrnLetterQuality:
    case PIDXPtr_JrnLineChars:
    case PIDXPtr_JrnLineHeight:
    case PIDXPtr_JrnLineSpacing:
    case PIDXPtr_JrnLineWidth:
    case PIDXPtr_RecLetterQuality:
    case PIDXPtr_RecLineHeight:
    case PIDXPtr_RecLineWidth:
    case PIDXPtr_SlpLetterQuality:
    case PIDXPtr_SlpLineChars:
    case PIDXPtr_SlpLineHeight:
    case PIDXPtr_SlpLineSpacing:
    case PIDXPtr_SlpLineWidth:
    case PIDXPtr_RotateSpecial: return SetRule::Store;
    case PIDXPtr_RecLineChars: return SetRule::RecLineChars;
    case PIDXPtr_JrnCurrentCartridge:
    case PIDXPtr_RecCurrentCartridge:
    case PIDXPtr_SlpCurrentCartridge: return SetRule::Cartridge;
    case PIDXPtr_MapCharacterSet: return SetRule::MapCharacterSet;
    case PIDXPtr_CharacterSet:
    case PIDXPtr_MapMode:
    case PIDXPtr_RecLineSpacing:
    case PIDXPtr_PageModeHorizontalPosition:
    case PIDXPtr_PageModePrintDirection:
    case PIDXPtr_PageModeStation:
    case PIDXPtr_PageModeVerticalPosition: return SetRule::Output;
    default: return SetRule::Ignore;
  }
}

// Worked values: 33 stays 33, 30 and 41 become 42, 43 and 100 become 56, and any negative value
// becomes 42.
long MapRecLineChars(long requested) {
  switch (requested) {
    case 33:
    case 40:
    case 42:
    case 56: return requested;
    default: return requested <= 42 ? 42 : 56;
  }
}

// Any nonzero value, negative included, gives 2000.
long CartridgeResult(long value) { return value == 0 ? 0 : 2000; }

}  // namespace printer_core
