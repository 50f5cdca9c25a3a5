#pragma once
// What the benchmarks that drive a library under Wine through the test control object share:
// the process's own CPU, the tick of a StatusUpdate, and one line of JSON per timed figure.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/support/control_object.h"

namespace bench {

// This process's user plus kernel time in seconds, every thread; -1 when it cannot be read.
inline double OwnCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  auto s = [](const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e7;
  };
  return s(kernel) + s(user);
}

// The tick of the first StatusUpdate `value` that arrived after `from` events, 0 when none came
// within `ms`.
inline ULONGLONG AwaitStatus(testco::ControlObject& co, size_t from, long value, DWORD ms) {
  ULONGLONG at = 0;
  co.sink().WaitUntil(
      [&](const std::vector<testco::SinkEvent>& events) {
        for (size_t i = from; i < events.size(); ++i)
          if (events[i].kind == testco::SinkEventKind::StatusUpdate && events[i].value == value) {
            at = events[i].tick;
            return true;
          }
        return false;
      },
      ms);
  return at;
}

// A time measured beside the time the design gives it.
inline void Figure(const char* measure, double ms, double designMs) {
  std::printf("{\"measure\": \"%s\", \"ms\": %.0f, \"design_ms\": %.0f}\n", measure, ms, designMs);
}

}  // namespace bench
