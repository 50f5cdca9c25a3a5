#pragma once
// The serial library's printer and drawer (the Ethernet library's when the simulated printer
// listens on TCP, the parallel library's when it is on an LPT port, the USB library's with
// ESCPOS_DEMO_TRANSPORT=usb) at work against the simulated printer: claimed, enabled, watched
// through a cover opening and a drawer kick, released and closed.
namespace demo {

// Runs when the simulated printer is there (ESCPOS_SIM_PORT and ESCPOS_SIM_CONTROL); true when
// every step answered as a working device does, or when there was no simulated printer.
bool RunSerialWalkthrough();

}  // namespace demo
