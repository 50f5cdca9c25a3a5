/*
 * Launches the simulator with fork and execvp, with the child's standard output sent into a pipe.
 * Start then reads that pipe line by line until "ready", picking up the reported "control" and
 * "tcp" endpoints on the way; addresses given in the arguments are recorded before the launch.
 * Stop sends SIGTERM, polls waitpid, escalates to SIGKILL at its deadline and clears all
 * endpoints. Start calls Stop first and again on every failure, so one SimProcess owns at most one
 * child.
 */
#include "sim/sim_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace escpos {
namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// Becomes zero or negative once the deadline has passed.
long long MsLeft(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

}  // namespace

std::string SimProcess::DefaultExecutable() {
  if (const char* env = std::getenv("ESCPOS_SIM")) return env;
#ifdef ESCPOS_SIM_PATH
  return ESCPOS_SIM_PATH;
#else
  return "escpos-sim";
#endif
}

bool SimProcess::Start(const std::vector<std::string>& args, std::string* error, unsigned timeoutMs,
                       const std::string& executable) {
  Stop();
  std::vector<std::string> all{executable.empty() ? DefaultExecutable() : executable};
  all.insert(all.end(), args.begin(), args.end());
  bool hasControl = false;
  std::string link;
  // Only flags followed by a value are looked at, so a trailing "--tcp" with no address is
  // ignored.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    // Fixed addresses are known from the arguments; port 0 is reported on standard output.
    if (args[i] == "--control") hasControl = true, control_ = args[i + 1];
    if (args[i] == "--tcp") tcp_ = args[i + 1];
    if (args[i] == "--pty") link = args[i + 1];
  }
  if (!hasControl) {
    all.push_back("--control");
    // Port 0 lets the system choose. The child then reports the chosen port as a "control
    // HOST:PORT" line before "ready".
    all.push_back("127.0.0.1:0");
  }
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the executed program. Only the dup2 copy on descriptor 1
  // survives exec, because dup2 does not carry the close-on-exec flag.
  if (pipe2(out, O_CLOEXEC) != 0) {
    *error = "pipe failed";
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    *error = "fork failed";
    return false;
  }
  if (pid == 0) {
    dup2(out[1], 1);
    execvp(argv[0], argv.data());
    // Exit code 127 when exec fails. The parent then reads end of file and reports that the
    // simulator ended before it was ready.
    _exit(127);
  }
  close(out[1]);
  pid_ = pid;
  stdout_ = out[0];

  // Read the endpoint lines up to `ready`, never longer than the timeout.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string text;
  for (;;) {
    size_t nl;
    while ((nl = text.find('\n')) != std::string::npos) {
      const std::string line = text.substr(0, nl);
      text.erase(0, nl + 1);
      if (line == "ready") {
        char target[256];
        // readlink does not add a terminator, so only its n bytes are used. PtyPath becomes the
        // slave device the link points at, not the link itself.
        const ssize_t n = link.empty() ? -1 : readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0) pty_.assign(target, static_cast<size_t>(n));
        return true;
      }
      if (line.compare(0, 8, "control ") == 0) control_ = line.substr(8);
      if (line.compare(0, 4, "tcp ") == 0) tcp_ = line.substr(4);
    }
    const long long left = MsLeft(deadline);
    pollfd p{stdout_, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      *error = "escpos-sim did not report ready in time";
      break;
    }
    char buf[512];
    const ssize_t n = read(stdout_, buf, sizeof buf);
    if (n <= 0) {
      *error = "escpos-sim ended before it was ready";
      break;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  Stop();
  return false;
}

bool SimProcess::Stop(unsigned timeoutMs) {
  if (pid_ <= 0) return true;
  kill(pid_, SIGTERM);
  int status = 0;
  bool clean = false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // Only exit status 0 counts as clean, so a child ended by the SIGTERM signal itself returns
      // false.
      clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      break;
    }
    // Failure here means there is no such child left to wait for, for example one already reaped,
    // so the loop stops without a signal.
    if (r < 0) break;
    if (MsLeft(deadline) <= 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    usleep(5000);
  }
  pid_ = -1;
  if (stdout_ >= 0) close(stdout_);
  stdout_ = -1;
  control_.clear();
  pty_.clear();
  tcp_.clear();
  return clean;
}

}  // namespace sim
}  // namespace escpos
