#pragma once
// Random texts through the BinaryConversion decoder: every answer must match what the modes
// promise (lengths, round trips of encoded bytes), and nothing may read or write out of bounds
// (the host tree runs it under ASan and UBSan). Returns "" or a description of the first fault.
#include <cstdint>
#include <string>

std::string RunBinaryConversionFuzz(uint32_t seed, int iterations);
