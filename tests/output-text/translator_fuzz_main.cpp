// Longer fuzzing of the translator than the test runs: translator_fuzz [iterations] [seed].
// Built with the host tree's sanitizers, so memory faults stop it with a report.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/output-text/translator_fuzz.h"

int main(int argc, char** argv)
{
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::uint32_t seed = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1u;
    const std::string failure = escpos_test::RunTranslatorFuzz(seed, iterations);
    if (!failure.empty()) {
        std::fprintf(stderr, "translator_fuzz: %s\n", failure.c_str());
        return 1;
    }
    std::printf("translator_fuzz: %d inputs, seed %u, every property held\n", iterations, seed);
    return 0;
}
