/*
 * Builds the settings for a receipt line. The reset string and start mode byte are chosen by font
 * type and line width, and the line spacing byte comes from a spacing given in map-mode units.
 */
#include "output/line_settings.h"

#include "output/map_mode_units.h"

#include <climits>

namespace escpos {
namespace {

const std::string kResetA("\x1B\x45\x30\x1B\x2D\x30\x1B\x21\x46\x1D\x42\x30\x1B\x61\x30", 15);
const std::string kResetAColour("\x1B\x45\x30\x1B\x2D\x30\x1B\x21\x46\x1B\x72\x30\x1B\x61\x30", 15);
const std::string kResetB("\x1B\x45\x30\x1B\x2D\x30\x1B\x21\x47\x1D\x42\x30\x1B\x61\x30", 15);
const std::string kResetBColour("\x1B\x45\x30\x1B\x2D\x30\x1B\x21\x47\x1B\x72\x30\x1B\x61\x30", 15);

// Converts a double without undefined behaviour: a value out of range clamps to LONG_MIN or
// LONG_MAX.
long SaturateToLong(double value) {
  if (!(value == value))  // NaN cannot come from finite inputs; stay defined anyway
    return 0;
  if (value >= static_cast<double>(LONG_MAX)) return LONG_MAX;
  if (value <= static_cast<double>(LONG_MIN)) return LONG_MIN;
  return static_cast<long>(value);
}

}  // namespace

const std::string& LineResetString(int fontType, long recLineChars) {
  // Font type 2 and a 33-character line each choose their own strings. Font type 0 at 56
  // characters shares font type 2's plain string.
  if (fontType == 2) return recLineChars == 33 ? kResetBColour : kResetB;
  if (recLineChars == 33) return kResetAColour;
  if (fontType == 0 && recLineChars == 56) return kResetB;
  return kResetA;
}

unsigned char StartModeByte(int fontType, long recLineChars) {
  if (fontType == 2) return 0x41;
  if (fontType == 0 && (recLineChars == 54 || recLineChars == 56)) return 0x41;
  return 0x40;
}

long MapModeUnitsToDots(long units, long mapMode) { return MapModeToDots(units, mapMode); }

unsigned char LineSpacingByte(long recLineSpacing, long mapMode, bool thermal) {
  const long dots = MapModeUnitsToDots(recLineSpacing, mapMode);
  long n;
  // A thermal printer doubles the dots, with saturation, so 15 dots give 30. An impact printer
  // divides first: 30 dots give 30 / 3.333 + 0.5 = 9.5, cut to 9, plus 16 = 25.
  if (thermal) n = dots > LONG_MAX / 2 ? LONG_MAX : (dots < LONG_MIN / 2 ? LONG_MIN : dots * 2);
  else n = SaturateToLong(SaturateToLong(dots / 3.333 + 0.5) + 16.0);
  // The result is clamped to 1..255.
  if (n > 255) return 255;
  if (n < 1)  // 0, and negative spacings a setter let through
    return 1;
  return static_cast<unsigned char>(n);
}

}  // namespace escpos
