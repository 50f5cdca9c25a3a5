#pragma once
// Optional parts of a line (line_contract.h): the moments of the port's life that a line may
// want to hear of (a transport's own debug log), and LineDefaults, a base that gives a line the
// usual status periods and ignores every event. A line that neither inherits it nor defines
// PortEvent hears nothing, and the port behaves the same either way.
#include <utility>

namespace ports {

enum class PortEvent {
  InitStart,       // InitPort got past the side check; text: the Port setting
  Joined,          // value: users of the connection in this process now
  Opened,          // value: likewise, 1
  OpenFailed,
  CloseStart,      // value: users before this one leaves
  Closed,          // value: users left; 0 when the connection closed
  ClaimStart,      // value: the claim time in ms
  CheckPassed,
  IdentityPassed,
  IdentityFailed,
  ClaimDone,
};

struct LineDefaults {
  static constexpr unsigned long kStatusPassMs = 500;
  static constexpr unsigned long kFastStatusPassMs = 50;
  void PortEvent(ports::PortEvent, long, const char*) {}
};

namespace detail {
template <class Line>
constexpr auto IdentityAttempts(int) -> decltype(Line::kIdentityAttempts, int()) {
  return Line::kIdentityAttempts;
}
template <class Line>
constexpr int IdentityAttempts(long) {
  return 1;
}

template <class Line>
auto TellLine(Line& line, PortEvent e, long value, const char* text, int)
    -> decltype(line.PortEvent(e, value, text), void()) {
  line.PortEvent(e, value, text);
}
template <class Line>
void TellLine(Line&, PortEvent, long, const char*, long) {}
}  // namespace detail

// How many times a claim asks the identity question before it gives up: once, unless the line
// says more (kIdentityAttempts); a repeated question follows a pause of kIdentityRetryPauseMs.
template <class Line>
constexpr int IdentityAttempts() {
  return detail::IdentityAttempts<Line>(0);
}
constexpr unsigned long kIdentityRetryPauseMs = 200;

// Tells the line of `e` where it listens.
template <class Line>
void Tell(Line& line, PortEvent e, long value = 0, const char* text = "") {
  detail::TellLine(line, e, value, text, 0);
}

}  // namespace ports
