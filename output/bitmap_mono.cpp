#include "output/bitmap_mono.h"

namespace escpos {

bool printsDot(const uint8_t* rgb, DotRule rule) {
    if (rule == DotRule::NotWhite) return !(rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255);
    // The printer's brightness test weighs red and green only.
    return (rgb[0] * 299 + rgb[1] * 701) / 1000 <= 127;
}

MonoImage scaleToMono(const RgbImage& image, int destW, int destH, DotRule rule) {
    if (destW <= 0 || destH <= 0 || image.width <= 0 || image.height <= 0) return MonoImage();
    MonoImage mono(destW, destH);
    for (int y = 0; y < destH; ++y) {
        const int sy = static_cast<int>(static_cast<int64_t>(y) * image.height / destH);
        for (int x = 0; x < destW; ++x) {
            const int sx = static_cast<int>(static_cast<int64_t>(x) * image.width / destW);
            if (printsDot(image.pixel(sx, sy), rule)) mono.setDot(x, y);
        }
    }
    return mono;
}

}  // namespace escpos
