#pragma once
// The results dialog's background: one colour per pixel row, green for success, red for failure.
#include "tool/results_text.h"

namespace tool {

struct Rgb {
  int red, green, blue;
};

// Row y of a client area `height` rows high (height > 0, 0 <= y < height).
Rgb GradientRow(ResultState state, int y, int height);

}  // namespace tool
