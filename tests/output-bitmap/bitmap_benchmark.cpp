// Time to turn a 576-dot-wide photo-sized BMP into printer data, beside the time its bytes
// need on a 115200-baud line (10 bits per byte). Not a test: run it by hand.
#include <chrono>
#include <cstdio>
#include <random>

#include "output/bitmap_print.h"
#include "output/bmp_decoder.h"
#include "tests/output-bitmap/bmp_builder.h"

int main() {
    const int width = 576, height = 768;
    BmpFile f;
    f.width = width;
    f.height = height;
    std::mt19937 rng(1);
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
        for (auto& b : row) b = static_cast<uint8_t>(rng() % 3 ? 255 : rng());
        f.rows.push_back(std::move(row));
    }
    const auto file = buildBmp(f);
    escpos::BitmapPrinter printer;
    printer.lineWidthDots = 576;

    const int runs = 20;
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        escpos::RgbImage image;
        if (escpos::decodeBmp(file.data(), file.size(), image) != escpos::BmpStatus::Ok) return 1;
        escpos::ImageCommands subs;
        escpos::buildBmpPrint(image, -11, -2, printer, subs);
        bytes = 0;
        for (const auto& s : subs) bytes += s.bytes.size();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
    std::printf("%dx%d BMP (%zu bytes) -> %zu printer bytes in %.2f ms; on the wire at 115200 baud: %.0f ms\n",
                width, height, file.size(), bytes, ms, bytes * 10.0 / 115200 * 1000);
    return 0;
}
