#pragma once
// The port contract suite's rig for the serial line: the port type, where the simulated
// printer is (a COM port the runner links to its pseudo-terminal), and what the line itself
// decides.
#include <cstdlib>
#include <string>

#include "transport/serial/serial_port.h"

namespace rig {

using TestPort = CSerialPort;
using TestLine = SerialLine;

// The line speed codes the suite runs at: the fastest and a slow one.
constexpr int kFastSpeed = 10;  // 115200
constexpr int kSlowSpeed = 8;   // 38400, the simulator's "set baud 38400"
constexpr const char* kSlowSimBaud = "38400";
struct SpeedCase {
  int code;
  const char* simBaud;
};
constexpr SpeedCase kSpeeds[] = {{3, "1200"}, {4, "2400"}, {6, "9600"}, {10, "115200"}};

// What a claim answers when the printer stays silent, and what makes it silent.
constexpr int kSilentClaim = 112;
// What a write of nothing answers on an open port (0: nothing to send is a write that failed).
constexpr int kEmptyWriteAnswer = 0;
// How long the printer's release pauses after asking its status thread to stop, in ms.
constexpr unsigned long kCloseStopPauseMs = 0;
constexpr const char* kSilence = "set power off";

// A write this large to a printer that stopped reading fills every buffer on the way.
constexpr size_t kStallBytes = 512 * 1024;
// What the simulator is told for a printer that stops reading, and reads again.
constexpr const char* kStallOn = "set stall on";
constexpr const char* kStallOff = "set stall off";
// How long after a failed write the line takes to be usable again.
constexpr unsigned long kReconnectMs = 0;
// What the simulator is told for a printer that is switched off, and on again.
constexpr const char* kPowerOff[] = {"set power off", nullptr};
constexpr const char* kPowerOn[] = {"set power on", nullptr};

// GetStatus for a printer switched off.
inline bool IsPowerOffStatus(int status) { return status == 2004; }
// Replies that come long after their request still reach the port.
inline bool KeepsLateReplies() { return true; }

inline std::string Connection() {
  const char* p = std::getenv("ESCPOS_SIM_PORT");
  return p ? p : "";
}

inline PortAddress Address(int speedCode = kFastSpeed) {
  PortAddress a;
  a.name = Connection();
  a.baudCode = speedCode;
  a.parity = 0;
  a.stop = 1;
  return a;
}

// A drawer's claim beside the thermal printer of the process goes by that printer: while the
// printer is in its own claim the drawer asks it itself (cover open 201, paper end 203, silence
// kSilentClaim), and from the start of its status thread it takes the printer's flags.
constexpr bool kDrawerClaimGoesByThePrinter = false;

}  // namespace rig
