#pragma once
// Test-side client of the simulator's control channel: connects to HOST:PORT, sends one command
// line and collects its answer (data lines, then "ok" or "err <why>"). Builds on Linux and on
// Windows (Winsock), so tests on both sides can set the printer's state. Every wait is bounded.
#include <string>
#include <vector>

namespace escpos {
namespace sim {

struct SimReply {
  bool ok = false;
  std::string error;              // "timeout", "not connected", or the simulator's reason
  std::vector<std::string> data;  // the data lines without their "= " prefix
};

class SimControl {
 public:
  SimControl() = default;
  ~SimControl();
  SimControl(const SimControl&) = delete;
  SimControl& operator=(const SimControl&) = delete;

  // "HOST:PORT"; empty = the ESCPOS_SIM_CONTROL environment variable.
  bool Connect(const std::string& address = std::string(), unsigned timeoutMs = 5000);
  bool Connected() const { return fd_ >= 0; }
  void Close();

  // Sends `line` and waits at most `timeoutMs` for its whole answer; a "wait ... MS" command at
  // least its own MS and a margin, since the simulator answers it only when its wait ends.
  SimReply Send(const std::string& line, unsigned timeoutMs = 10000);
  // Send(line).ok
  bool Do(const std::string& line, unsigned timeoutMs = 10000) { return Send(line, timeoutMs).ok; }
  // The first data line of a successful answer, or "" (e.g. Value("get drawer") == "open").
  std::string Value(const std::string& line, unsigned timeoutMs = 10000);

 private:
  bool ReadLine(std::string* line, unsigned timeoutMs);

  long long fd_ = -1;  // a SOCKET on Windows
  std::string buffer_;
};

}  // namespace sim
}  // namespace escpos
