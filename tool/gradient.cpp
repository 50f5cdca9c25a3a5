/*
 * Picks one background colour per row. Success and failure rise linearly with y/height, e.g.
 * success at row 50 of 100 gives 15, 191, 75; any other state gets one flat colour.
 */
#include "tool/gradient.h"

namespace tool {

Rgb GradientRow(ResultState state, int y, int height) {
  switch (state) {
    case ResultState::Success:
      return {30 * y / height, 127 + 128 * y / height, 50 + 50 * y / height};
    case ResultState::Failure:
      return {127 + 128 * y / height, 30 * y / height, 50 + 50 * y / height};
    default: return {0, 191, 255};
  }
}

}  // namespace tool
