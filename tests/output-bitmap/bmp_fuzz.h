#pragma once
// Random damage to valid BMP files, fed to the decoder: it must answer with a status, and an
// image it accepts must be consistent with its own size. Run under the sanitizers, a read past
// the input or an oversized allocation stops the run.
#include <cstdint>
#include <random>
#include <string>

#include "output/bmp_decoder.h"
#include "tests/output-bitmap/bmp_builder.h"

// Empty string when every input was handled soundly, else what went wrong.
inline std::string runBmpFuzz(uint32_t seed, int iterations) {
  std::mt19937 rng(seed);
  std::vector<std::vector<uint8_t>> seeds;
  for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    BmpFile f;
    f.width = 13;
    f.height = (bits % 3) ? 5 : -5;
    f.bitCount = bits;
    if (bits <= 8) f.palette = std::vector<uint32_t>(1u << bits, 0x123456);
    const size_t rowBytes = (13u * bits + 7) / 8;
    for (int y = 0; y < 5; ++y) f.rows.push_back(std::vector<uint8_t>(rowBytes, uint8_t(y * 37)));
    seeds.push_back(buildBmp(f));
  }
  const uint32_t interesting[] = {0,      1,       2,          0x7F,        0x80,        0xFF,
                                  0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 12,
                                  40,     124,     3,          16384,       16385};
  for (int i = 0; i < iterations; ++i) {
    std::vector<uint8_t> bytes = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      switch (rng() % 4) {
        case 0: bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1:
          if (bytes.size() >= 4)
            put32(bytes, rng() % 51 % (bytes.size() - 3), interesting[rng() % 17]);
          break;
        case 2: bytes.resize(rng() % (bytes.size() + 1)); break;
        default: bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng()); break;
      }
    }
    escpos::RgbImage image;
    // The copy sits in a buffer of exactly its size, so a read past it is caught.
    std::vector<uint8_t> exact(bytes);
    const auto status = escpos::DecodeBmp(exact.data(), exact.size(), image);
    if (status == escpos::BmpStatus::Ok) {
      if (image.width <= 0 || image.height <= 0 || image.width > escpos::kMaxImageDimension ||
          image.height > escpos::kMaxImageDimension ||
          image.rgb.size() != size_t(image.width) * size_t(image.height) * 3)
        return "inconsistent image at iteration " + std::to_string(i);
    } else if (!image.rgb.empty() || image.width != 0) {
      return "refused input left an image at iteration " + std::to_string(i);
    }
  }
  return "";
}
