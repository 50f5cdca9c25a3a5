#pragma once
// A decoded picture as it enters the printing pipeline, whatever decoder produced it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace escpos {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width x height pixels, top row first, 3 bytes R G B each

  const uint8_t* pixel(int x, int y) const {
    return rgb.data() +
           (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  }
  uint8_t* pixel(int x, int y) {
    return rgb.data() +
           (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  }
};

// Largest picture any decoder hands over: big enough for any photo we print after scaling
// to the paper, small enough that a hostile header cannot make us allocate without bound.
constexpr int kMaxImageDimension = 16384;
constexpr size_t kMaxImagePixels = size_t(16) * 1024 * 1024;

// A pixel with transparency, laid over white paper: a transparent pixel prints nothing.
inline void CompositeOverWhite(uint8_t* rgb, uint8_t alpha) {
  for (int i = 0; i < 3; ++i)
    rgb[i] = static_cast<uint8_t>((rgb[i] * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace escpos
