#pragma once
// The port contract suite's rig for the Ethernet line: the port type, where the simulated
// printer listens (the runner starts it on TCP and exports its address), and what the line
// itself decides. The line has no speed: the speed cases differ only in how fast the
// simulated printer reads.
#include <cstdlib>
#include <string>

#include "transport/network/network_port.h"

namespace rig {

using TestPort = CNetworkPort;
using TestLine = NetworkLine;

constexpr int kFastSpeed = 0;
constexpr int kSlowSpeed = 0;
constexpr const char* kSlowSimBaud = "38400";
struct SpeedCase {
  int code;
  const char* simBaud;
};
constexpr SpeedCase kSpeeds[] = {{0, "9600"}, {0, "115200"}};

// What a claim answers when the printer stays silent, and what makes it silent: it keeps the
// connection and neither reads nor answers.
constexpr int kSilentClaim = 106;
// What a write of nothing answers on an open port (1: nothing to send is sent whole).
constexpr int kEmptyWriteAnswer = 1;
// How long the printer's release pauses after asking its status thread to stop, in ms.
constexpr unsigned long kCloseStopPauseMs = 0;
constexpr const char* kSilence = "set blackhole on";

// A write this large to a printer that stopped reading fills the receive window and stalls.
constexpr size_t kStallBytes = 512 * 1024;
// What the simulator is told for a printer that stops reading, and reads again.
constexpr const char* kStallOn = "set stall on";
constexpr const char* kStallOff = "set stall off";
// A failed write gives the connection up; the status thread connects again at its next pass.
constexpr unsigned long kReconnectMs = 5000;
// A network printer switched off closes its connection and takes no new one until it is back.
constexpr const char* kPowerOff[] = {"set accept off", "drop"};
constexpr const char* kPowerOn[] = {"set accept on", nullptr};

// GetStatus for a printer switched off.
inline bool IsPowerOffStatus(int status) { return status == 2004; }
// Replies that come long after their request still reach the port.
inline bool KeepsLateReplies() { return true; }

inline std::string Connection() {
  const char* p = std::getenv("ESCPOS_SIM_TCP");
  return p ? p : "";
}

inline PortAddress Address(int = kFastSpeed) {
  PortAddress a;
  const std::string where = Connection();
  const size_t colon = where.rfind(':');
  a.ip = where.substr(0, colon);
  a.tcpPort = colon == std::string::npos ? 0 : std::atol(where.c_str() + colon + 1);
  return a;
}

// A drawer's claim beside the thermal printer of the process goes by that printer: while the
// printer is in its own claim the drawer asks it itself (cover open 201, paper end 203, silence
// kSilentClaim), and from the start of its status thread it takes the printer's flags.
constexpr bool kDrawerClaimGoesByThePrinter = true;

}  // namespace rig

// A write that switches automatic status back off (a release) is not sent again on a new
// connection when the old one is gone.
#define PORT_RIG_STATUS_BACK_OFF_NOT_RESENT 1
