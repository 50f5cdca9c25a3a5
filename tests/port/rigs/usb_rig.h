#pragma once
// The port contract suite's rig for the USB line: the port type, how the simulated printer is
// found (the runner presents it as a USB printer through the bridge of tests/usb/rig, with the
// serial tag 12), and what the line itself decides. The line has no speed: the speed cases
// differ only in how fast the simulated printer reads.
#include <cstdlib>
#include <string>

#include "transport/usb/usb_port.h"

namespace rig {

using TestPort = CUSBPort;
using TestLine = UsbLine;

constexpr int kFastSpeed = 0;
constexpr int kSlowSpeed = 0;
constexpr const char* kSlowSimBaud = "38400";
struct SpeedCase {
  int code;
  const char* simBaud;
};
constexpr SpeedCase kSpeeds[] = {{0, "9600"}, {0, "115200"}};

// What a claim answers when the printer stays silent.
constexpr int kSilentClaim = 106;
// What a write of nothing answers on an open port (1: nothing to send is sent whole).
constexpr int kEmptyWriteAnswer = 1;
// How long the printer's release pauses after asking its status thread to stop, in ms.
constexpr unsigned long kCloseStopPauseMs = 600;
constexpr const char* kSilence = "set power off";

// A write this large to a printer that stopped reading outgrows what the device takes in; it
// fails after the line's limit of 500 ms plus 10 ms for each of its bytes.
constexpr size_t kStallBytes = 1500;
// What the simulator is told for a printer that stops reading, and reads again.
constexpr const char* kStallOn = "set stall on";
constexpr const char* kStallOff = "set stall off";
// A failed write gives the device up; the status thread opens it again within its period.
constexpr unsigned long kReconnectMs = 5000;
// A USB printer switched off is gone from the bus, and listed again when it is back.
constexpr const char* kPowerOff[] = {"set plug off", nullptr};
constexpr const char* kPowerOn[] = {"set plug on", nullptr};

// GetStatus for a printer switched off.
inline bool IsPowerOffStatus(int status) { return status == 2004; }
// Replies that come long after their request still reach the port.
inline bool KeepsLateReplies() { return true; }

inline std::string Connection() {
  const char* p = std::getenv("ESCPOS_SIM_PORT");
  return p ? p : "";
}

inline PortAddress Address(int = kFastSpeed) {
  PortAddress a;
  a.name = "USB";
  a.usbSerial = 12;
  return a;
}

// A drawer's claim beside the thermal printer of the process goes by that printer: while the
// printer is in its own claim the drawer asks it itself (cover open 201, paper end 203, silence
// kSilentClaim), and from the start of its status thread it takes the printer's flags.
constexpr bool kDrawerClaimGoesByThePrinter = true;

}  // namespace rig
