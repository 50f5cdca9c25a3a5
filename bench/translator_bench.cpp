// Translator throughput on a long, realistic receipt: translator_bench [repeats].
// Reports MB/s of print data; not a test (the host tree carries sanitizers, so
// compare numbers only within one build).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "output/translator.h"

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 200;
    std::string receipt = "\x1B|cA\x1B|2CTHE SHOP\n\x1B|cA12 Market Street\n\x1B|2lF";
    for (int item = 0; receipt.size() < 30000; ++item)
        receipt += "\x1B|bCItem " + std::to_string(item) + "\x1B|!bC  2 x 3.25        6.50\n";
    receipt += "\x1B|rA\x1B|2vCTOTAL  1234.50\n\x1B|4lF\x1B|fP";

    escpos::TranslationSettings settings;
    escpos::TranslatorState state;
    std::size_t produced = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        produced += escpos::TranslateEscapeSequences(receipt, settings, state, nullptr).bytes.size();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double megabytes = static_cast<double>(receipt.size()) * repeats / (1024.0 * 1024.0);
    std::printf("translator_bench: %d x %zu bytes in %.3f s: %.1f MB/s of print data (%zu bytes out)\n",
                repeats, receipt.size(), elapsed.count(), megabytes / elapsed.count(), produced);
    return 0;
}
