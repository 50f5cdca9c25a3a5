#pragma once
// The port contract suite's rig for the parallel line: the port type, where the simulated
// printer is (an LPT port the runner links to its pseudo-terminal), and what the line itself
// decides. The line has no speed: the speed cases differ only in how fast the simulated
// printer reads.
#include <cstdlib>
#include <string>

#include "transport/parallel/parallel_port.h"
#include "transport/port/os_kind.h"

namespace rig {

using TestPort = CParallelPort;
using TestLine = ParallelLine;

constexpr int kFastSpeed = 0;
constexpr int kSlowSpeed = 0;
// A parallel printer takes a 32 KB raster within a second; a write that takes longer than the
// claim's time-out (the port's write time-out) fails.
constexpr const char* kSlowSimBaud = "460800";
struct SpeedCase {
  int code;
  const char* simBaud;
};
constexpr SpeedCase kSpeeds[] = {{0, "9600"}, {0, "115200"}};

// What a claim answers when the printer stays silent.
constexpr int kSilentClaim = 106;
// What a write of nothing answers on an open port (0: nothing to send is a write that failed).
constexpr int kEmptyWriteAnswer = 0;
// How long the printer's release pauses after asking its status thread to stop, in ms.
constexpr unsigned long kCloseStopPauseMs = 0;
constexpr const char* kSilence = "set power off";

// A printer that does not take data: its port holds the output back at once, so a short job
// stalls as well as a long one.
constexpr const char* kStallOn = "set flow off";
constexpr const char* kStallOff = "set flow on";
constexpr size_t kStallBytes = 600;
constexpr unsigned long kReconnectMs = 0;
// A parallel printer switched off answers nothing and takes no data.
constexpr const char* kPowerOff[] = {"set power off", "set flow off"};
constexpr const char* kPowerOn[] = {"set flow on", "set power on"};

inline bool Synchronous() { return ports::GetOSKind() != ports::kNt5OrLater; }
// GetStatus for a printer switched off: the power watch's 2002. In the synchronous modes the
// silence probe may find it first and take a silent printer for cover open and paper end.
inline bool IsPowerOffStatus(int status) {
  return status == 2002 || (Synchronous() && status == 201);
}
// Where a switched-off printer settles: the synchronous modes' silence probe goes unanswered
// and takes it for cover open and paper end (201); the overlapped mode probes no quiet printer,
// and its power watch reports it off (2002).
#define PORT_RIG_SETTLED_POWER_OFF_STATUS 1
inline int SettledPowerOffStatus() { return Synchronous() ? 201 : 2002; }
// The Windows 9x silence test probes an idle printer every third pass.
#define PORT_RIG_PROBES_IDLE_PRINTER 1
inline bool ProbesAnIdlePrinter() { return ports::GetOSKind() == ports::kWin9x; }
// A synchronous write that fails clears the printer's picture marks at once; overlapped, only
// the power watch does.
#define PORT_RIG_FAILED_WRITE_CLEARS_PICTURE_MARKS 1
inline bool FailedWriteClearsPictureMarks() { return Synchronous(); }
// A synchronous read drops what comes after the reply it read: late replies are lost.
inline bool KeepsLateReplies() { return !Synchronous(); }

inline std::string Connection() {
  const char* p = std::getenv("ESCPOS_SIM_PORT");
  return p ? p : "";
}

// The line opens the name as configured: LPT1 to LPT9 are device names by themselves, the
// runner's higher numbers only in the device namespace.
inline PortAddress Address(int = kFastSpeed) {
  PortAddress a;
  a.name = "\\\\.\\" + Connection();
  return a;
}

// A drawer's claim beside the thermal printer of the process goes by that printer: while the
// printer is in its own claim the drawer asks it itself (cover open 201, paper end 203, silence
// kSilentClaim), and from the start of its status thread it takes the printer's flags.
constexpr bool kDrawerClaimGoesByThePrinter = true;

}  // namespace rig
