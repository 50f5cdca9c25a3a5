#pragma once
// Small pictures drawn as text: '#' black, '.' white, 'r' red, 'b' blue, 'y' yellow,
// 'o' off-white (254, 255, 255).
#include <string>
#include <vector>

#include "output/image.h"

inline escpos::RgbImage picture(const std::vector<std::string>& rows) {
  escpos::RgbImage image;
  image.height = static_cast<int>(rows.size());
  image.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  image.rgb.resize(size_t(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      uint8_t* p = image.pixel(x, y);
      uint8_t r = 255, g = 255, b = 255;
      switch (rows[y][x]) {
        case '#': r = g = b = 0; break;
        case 'r': g = b = 0; break;
        case 'b': r = g = 0; break;
        case 'y': b = 0; break;
        case 'o': r = 254; break;
        default: break;
      }
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  return image;
}

// A w x h picture, black where (x + y) is a multiple of 3.
inline escpos::RgbImage pattern(int w, int h) {
  escpos::RgbImage image;
  image.width = w;
  image.height = h;
  image.rgb.assign(size_t(w) * h * 3, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x + y) % 3 == 0) {
        uint8_t* p = image.pixel(x, y);
        p[0] = p[1] = p[2] = 0;
      }
  return image;
}
