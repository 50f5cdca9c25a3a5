#pragma once
// Wall and CPU time of a piece of work, measured the way every benchmark here measures it:
// warm-up calls first, then rounds of calls, and the median round.
#include <functional>

struct BenchTime {
  double wallMs = 0;  // per call
  double cpuMs = 0;   // per call, this process's CPU time (user and system)
};

BenchTime timeCalls(const std::function<void()>& call, int warmUp, int rounds, int callsPerRound);
