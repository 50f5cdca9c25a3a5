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
struct SpeedCase { int code; const char* simBaud; };
constexpr SpeedCase kSpeeds[] = {{0, "9600"}, {0, "115200"}};

// What a claim answers when the printer stays silent.
constexpr int kSilentClaim = 106;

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

}  // namespace rig
