/*
 * Runs a callable after warm-up calls in timed rounds, reading the monotonic and process CPU
 * clocks around each round, and returns the median round's per-call wall and CPU milliseconds.
 */
#include "bench/bench_clock.h"

#include <time.h>

#include <algorithm>
#include <vector>

namespace {

double nowMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // Needs at least one value; with an even count this takes the upper middle, e.g. index 2 of 4.
  return v[v.size() / 2];
}

}  // namespace

BenchTime timeCalls(const std::function<void()>& call, int warmUp, int rounds, int callsPerRound) {
  for (int i = 0; i < warmUp; ++i) call();
  std::vector<double> wall, cpu;
  for (int r = 0; r < rounds; ++r) {
    const double w0 = nowMs(CLOCK_MONOTONIC), c0 = nowMs(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < callsPerRound; ++i) call();
    // Each round's total is divided by callsPerRound, so callsPerRound must be above zero.
    wall.push_back((nowMs(CLOCK_MONOTONIC) - w0) / callsPerRound);
    cpu.push_back((nowMs(CLOCK_PROCESS_CPUTIME_ID) - c0) / callsPerRound);
  }
  return {median(wall), median(cpu)};
}
