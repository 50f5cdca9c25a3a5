// Longer runs of the BinaryConversion fuzz loop: binary_conversion_fuzz_driver [iterations] [seed]
#include <cstdio>
#include <cstdlib>

#include "tests/printer-graphics/binary_conversion_fuzz.h"

int main(int argc, char** argv) {
  // atoi reads non-numeric text as 0, which runs no iterations and reports success.
  const int iterations = argc > 1 ? std::atoi(argv[1]) : 1000000;
  // Parsed in base 10; without an argument, seed 1 gives the same run every time.
  const uint32_t seed = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
  const std::string failure = RunBinaryConversionFuzz(seed, iterations);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  std::printf("%d inputs handled\n", iterations);
  return 0;
}
