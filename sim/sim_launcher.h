#pragma once
// Starts escpos-sim as a child process for a test, waits (bounded) for its `ready` line, tells
// where it serves, and stops it again. Linux only.
#include <sys/types.h>

#include <string>
#include <vector>

namespace escpos {
namespace sim {

class SimProcess {
 public:
  SimProcess() = default;
  ~SimProcess() { Stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Runs `executable` (empty: ESCPOS_SIM, else the escpos-sim built with this tree) with `args`
  // and waits at most `timeoutMs` for `ready`. A "--control" argument is added (port chosen by
  // the system) unless `args` has one.
  bool Start(const std::vector<std::string>& args, std::string* error, unsigned timeoutMs = 10000,
             const std::string& executable = std::string());
  // SIGTERM, then waits at most `timeoutMs` (SIGKILL after that). True when it ended cleanly.
  bool Stop(unsigned timeoutMs = 5000);

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  const std::string& ControlAddress() const { return control_; }
  const std::string& PtyPath() const { return pty_; }     // the slave, with --pty
  const std::string& TcpAddress() const { return tcp_; }  // with --tcp

  static std::string DefaultExecutable();

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  std::string control_, pty_, tcp_;
};

}  // namespace sim
}  // namespace escpos
