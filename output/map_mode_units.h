#pragma once
// MapMode units to printer dots (0.141 mm per dot): the one conversion every output builder uses.

namespace escpos {

enum MapModeUnit : long {
  kMapModeDots = 1,
  kMapModeTwips = 2,
  kMapModeEnglish = 3,  // thousandths of an inch
  kMapModeMetric = 4,   // hundredths of a millimetre
};

// The value in dots as a real number, before rounding. Unknown modes are taken as dots.
double MapModeToDotsExact(long value, long mapMode);

// The value in dots, plus 0.5 and truncated; results beyond the range of long are clamped so
// that an absurd property value cannot overflow the conversion.
long MapModeToDots(long value, long mapMode);

// Truncation of a real number of dots to long, clamped to the range of long.
long TruncateDots(double dots);

}  // namespace escpos
