#pragma once
// How the demo reports a step: its result, and whether it was the one a working device gives.
#include <cstdio>

namespace demo {

inline bool Step(const char* what, long result, long expected = 0) {
  std::printf("    %-26s %ld%s\n", what, result, result == expected ? "" : "  (unexpected)");
  return result == expected;
}

}  // namespace demo
