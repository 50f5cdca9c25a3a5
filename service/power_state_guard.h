#pragma once
// The output methods' power test, in a library whose printer can leave while claimed (USB):
// with power reporting on and the printer gone, a call is refused with 107 and sends nothing.
// Portable: no Windows header.

namespace printer_core {

constexpr long kPowerOffOffline = 2004;  // PowerState: off or offline
constexpr long kNoHardware = 107;

// Whether the guard refuses a call: only in a library that has it, only with PowerNotify 1 and
// only for PowerState 2004 (2002, 2003 and an unknown state pass).
constexpr bool PowerGuardRefuses(bool libraryHasGuard, long powerNotify, long powerState) {
  return libraryHasGuard && powerNotify == 1 && powerState == kPowerOffOffline;
}

// Whether SubmitOutput refuses output in such a library: with the printer gone, whatever
// PowerNotify says.
constexpr bool SubmitRefusesWithoutPower(bool libraryRefuses, long powerState) {
  return libraryRefuses && powerState == kPowerOffOffline;
}

}  // namespace printer_core
