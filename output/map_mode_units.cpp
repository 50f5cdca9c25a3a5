#include "output/map_mode_units.h"

namespace escpos {

double MapModeToDotsExact(long value, long mapMode) {
  const double v = static_cast<double>(value);
  switch (mapMode) {
    case kMapModeTwips: return v / 1440.0 * 25.4 / 0.141;
    case kMapModeEnglish: return v * 0.0254 / 0.141;
    case kMapModeMetric: return v * 0.01 / 0.141;
    default: return v;
  }
}

long TruncateDots(double dots) {
  // Long is 32 bits on the Windows targets; keep inside it before the cast.
  if (!(dots < 2147483647.0)) return 2147483647L;
  if (!(dots > -2147483648.0)) return -2147483647L - 1;
  return static_cast<long>(dots);
}

long MapModeToDots(long value, long mapMode) {
  return TruncateDots(MapModeToDotsExact(value, mapMode) + 0.5);
}

}  // namespace escpos
