/*
 * Implements the property setters as functions from the current SetterProperties and a
 * SetterContext to a SetterOutcome. ApplyNumberSetter dispatches on the property index: most
 * setters copy the value into one member through Stored, while CharacterSet, MapMode,
 * RecLineChars, RecLineSpacing and the cartridge and PowerNotify setters validate or convert
 * first. Refused outcomes still count as handled and carry the unchanged properties with a refusal
 * plan; only an unknown index comes back unhandled. The caller applies `properties` and runs
 * `plan`.
 */
#include "output/setter_properties.h"

#include <cstddef>

namespace escpos {

const char kCharacterSetList[] =
    "255,437,737,775,850,852,857,858,860,863,864,865,866,874,1250,1251,1252,1253,1254,1256,"
    "1257,1258,28604";

namespace {

struct CodeTable {
  long characterSet;
  unsigned char k;
};

const CodeTable kCodeTables[] = {
    {255, 255}, {737, 41},  {775, 63},  {850, 2},   {852, 18},  {857, 42},   {858, 19},  {860, 3},
    {863, 4},   {864, 44},  {865, 5},   {866, 17},  {874, 64},  {1250, 48},  {1251, 50}, {1252, 16},
    {1253, 40}, {1254, 49}, {1256, 54}, {1257, 51}, {1258, 52}, {28604, 65},
};

// 0.141 mm per dot.
constexpr double kDotsPerTwip = 25.4 / 1440.0 / 0.141;
constexpr double kDotsPerMil = 0.0254 / 0.141;
constexpr double kDotsPerHundredthMm = 0.01 / 0.141;

// Property values are 32-bit on every target, whatever the width of long.
constexpr long kMaxProperty = 2147483647L;

// NaN compares unequal to itself and becomes 0; values at or beyond the 32-bit property range
// clamp to plus or minus 2147483647 before the cast, so the conversion never overflows.
long SaturatedTruncation(double value) {
  if (!(value == value)) return 0;
  if (value >= static_cast<double>(kMaxProperty)) return kMaxProperty;
  if (value <= -static_cast<double>(kMaxProperty)) return -kMaxProperty;
  return static_cast<long>(value);
}

// Modes other than 2..4 leave the spacing as dots.
double SpacingInDots(long spacing, long mapMode) {
  switch (mapMode) {
    case 2: return spacing * kDotsPerTwip;
    case 3: return spacing * kDotsPerMil;
    case 4: return spacing * kDotsPerHundredthMm;
    default: return spacing;
  }
}

SetterOutcome Taken(const SetterProperties& properties) {
  SetterOutcome outcome;
  outcome.handled = true;
  outcome.properties = properties;
  return outcome;
}

SetterOutcome Refused(const SetterProperties& current, long resultCode) {
  SetterOutcome outcome = Taken(current);
  outcome.plan = Refusal(resultCode);
  return outcome;
}

// Takes `current` by value, so the member pointer writes only the copy that becomes the outcome's
// properties.
SetterOutcome Stored(SetterProperties current, long SetterProperties::*member, long value) {
  current.*member = value;
  return Taken(current);
}

SetterOutcome CharacterSet(const SetterProperties& current, long value,
                           const SetterContext& context) {
  // Membership is checked against the context's list, not kCodeTables; a listed set without a
  // table entry sends table 0.
  if (!CharacterSetListed(value, context.characterSetList)) return Refused(current, 106);
  SetterProperties next = current;
  next.characterSet = value;
  SetterOutcome outcome = Taken(next);
  outcome.plan =
      SingleSubmission(std::string{'\x1B', '\x74', static_cast<char>(CharacterCodeTable(value))});
  return outcome;
}

// Refused with 106 while enabled; when disabled only 0 is accepted, and nothing is stored.
SetterOutcome Cartridge(const SetterProperties& current, long value, const SetterContext& context) {
  if (context.enabled) return Refused(current, 106);
  return value == 0 ? Taken(current) : Refused(current, kCartridgeRefused);
}

SetterOutcome PowerNotify(SetterProperties current, long value, const SetterContext& context) {
  if (context.enabled) return Refused(current, 106);
  current.powerNotify = value;
  // Turning notification off also resets powerState.
  if (value == 0) current.powerState = 2000;
  return Taken(current);
}

}  // namespace

unsigned char CharacterCodeTable(long characterSet) {
  for (const CodeTable& table : kCodeTables) {
    if (table.characterSet == characterSet) return table.k;
  }
  return 0;
}

// Walks the list one comma-separated entry at a time; empty entries, entries with a non-digit and
// entries over nine digits are skipped, which keeps the accumulation inside 32 bits. For "437,850"
// and 850, the first entry yields 437, pos moves to 4, and the last entry runs to the end and
// matches. An empty list or a negative value never matches.
bool CharacterSetListed(long value, const std::string& list) {
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t end = list.find(',', pos);
    if (end == std::string::npos) end = list.size();
    long entry = 0;
    bool digits = end > pos && end - pos <= 9;
    for (std::size_t i = pos; digits && i < end; ++i) {
      if (list[i] < '0' || list[i] > '9') digits = false;
      else entry = entry * 10 + (list[i] - '0');
    }
    if (digits && entry == value) return true;
    pos = end + 1;
  }
  return false;
}

long SupportedRecLineChars(long requested) {
  if (requested == 33 || requested == 40 || requested == 42 || requested == 56) return requested;
  // For example 35 becomes 42 and 50 becomes 56.
  return requested <= 42 ? 42 : 56;
}

// The spacing goes through dots: 30 dots into twips is 30 / 0.1251 = 239.8, plus 0.5, truncated to
// 240; back to dots, 240 x 0.1251 = 30.02 truncates to 30, since the dots branch adds no 0.5.
// Width and height are replaced by fixed values per mode rather than converted.
SetterProperties ConvertToMapMode(const SetterProperties& current, long newMapMode) {
  const double dots = SpacingInDots(current.recLineSpacing, current.mapMode);
  SetterProperties next = current;
  next.mapMode = newMapMode;
  switch (newMapMode) {
    case 2:
      next.recLineWidth = 4096;
      next.recLineHeight = 192;
      next.recLineSpacing = SaturatedTruncation(dots / kDotsPerTwip + 0.5);
      break;
    case 3:
      next.recLineWidth = 2844;
      next.recLineHeight = 133;
      next.recLineSpacing = SaturatedTruncation(dots / kDotsPerMil + 0.5);
      break;
    case 4:
      next.recLineWidth = 7224;
      next.recLineHeight = 338;
      next.recLineSpacing = SaturatedTruncation(dots / kDotsPerHundredthMm + 0.5);
      break;
    default:
      next.recLineWidth = 512;
      next.recLineHeight = 24;
      next.recLineSpacing = SaturatedTruncation(dots);
      break;
  }
  return next;
}

SetterOutcome ApplyNumberSetter(long index, long value, const SetterProperties& current,
                                const SetterContext& context) {
  switch (index) {
    case 8001: return Stored(current, &SetterProperties::asyncMode, value);
    case 8002: return CharacterSet(current, value, context);
    case 8007: return Stored(current, &SetterProperties::jrnLetterQuality, value);
    case 8008: return Stored(current, &SetterProperties::jrnLineChars, value);
    case 8009: return Stored(current, &SetterProperties::jrnLineHeight, value);
    case 8010: return Stored(current, &SetterProperties::jrnLineSpacing, value);
    case 8011: return Stored(current, &SetterProperties::jrnLineWidth, value);
    case 8013:
      // Lengths in any other unit would have no meaning for the conversions.
      if (value < 1 || value > 4) return Refused(current, 106);
      return Taken(ConvertToMapMode(current, value));
    case 8015: return Stored(current, &SetterProperties::recLetterQuality, value);
    case 8016:
      return Stored(current, &SetterProperties::recLineChars, SupportedRecLineChars(value));
    case 8017: return Stored(current, &SetterProperties::recLineHeight, value);
    case 8018:
      // While rotated the spacing is the page's; the request is answered but not taken.
      if (context.sidewaysMode != 0) return Taken(current);
      return Stored(current, &SetterProperties::recLineSpacing, value);
    case 8020: return Stored(current, &SetterProperties::recLineWidth, value);
    case 8036: return Stored(current, &SetterProperties::rotateSpecial, value);
    case 8039:
    case 8041:
    case 8044: return Cartridge(current, value, context);
    case 13: return PowerNotify(current, value, context);
    // Unknown index: handled stays false and the properties come back as given.
    default: return SetterOutcome{false, SubmissionPlan{}, current};
  }
}

}  // namespace escpos
