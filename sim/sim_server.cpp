/*
 * Serves one simulated printer. Bytes from the host arrive over a pseudo-terminal or a single TCP
 * client and go into PrinterCore, and the core's due replies go back out the same link. Control
 * clients send text lines to a ControlInterpreter, which can change both the printer and this
 * server's link. Run is a single-threaded poll loop: each pass moves due output out, serves
 * control clients, polls with a timeout bounded by the core's next due time, then reads, accepts
 * and reaps closed clients. Start must succeed before Run, and Shutdown, also run by the
 * destructor, closes every descriptor.
 */
#include "sim/sim_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace escpos {
namespace sim {
namespace {

constexpr size_t kReadChunk = 4096;
// Upper bound of one poll wait when nothing is due, so the loop still comes round regularly.
constexpr uint64_t kIdlePollMs = 200;
// A control client that sends this many bytes without a newline is closed.
constexpr size_t kMaxControlLine = 1 << 20;

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Retries after EINTR and gives up, without reporting, on any other error or on a zero-byte write.
void WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

}  // namespace

SimServer::SimServer() : startNs_(MonotonicNs()) {}

SimServer::~SimServer() { Shutdown(); }

// Milliseconds since construction; this is the clock handed to the core and to the interpreter.
uint64_t SimServer::NowMs() const { return (MonotonicNs() - startNs_) / 1000000ull; }

bool SimServer::OpenListener(const NetAddress& where, int* fd, NetAddress* bound,
                             std::string* error) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(where.port);
  if (inet_pton(AF_INET, where.host.c_str(), &a.sin_addr) != 1) {
    *error = "not an IPv4 address: " + where.host;
    return false;
  }
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int one = 1;
  // SO_REUSEADDR lets a restarted simulator bind again to a port that still has connections in
  // TIME_WAIT.
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0) {
    *error = "cannot listen on " + where.ToString() + ": " + std::strerror(errno);
    close(s);
    return false;
  }
  socklen_t len = sizeof a;
  // Reads the port actually bound, which differs from the requested one when port 0 was asked for;
  // Endpoints reports it.
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  bound->host = where.host;
  bound->port = ntohs(a.sin_port);
  SetNonBlocking(s);
  // On Linux, an accepted socket takes its receive buffer size from the listener, so setting it
  // here sizes every later client connection.
  if (window_ > 0) {
    const int size = static_cast<int>(window_);
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  *fd = s;
  return true;
}

bool SimServer::Start(const ServerOptions& options, std::string* error) {
  options_ = options;
  // A new core on each Start, so no printer state or records carry over from a previous run.
  core_.reset(new PrinterCore(options.model));
  core_->SetIdentity(options.identity);
  core_->SetDrawerPin(options.drawerPin);
  core_->SetKickDelayMs(options.kickDelayMs);
  core_->SetBaud(options.baud);
  core_->SetScanRealTime(options.scanRealTime);
  baud_ = options.baud;
  // The interpreter gets both the core and this server, so control commands can act on the printer
  // and on the link.
  interpreter_.reset(new ControlInterpreter(*core_, this));

  if (!options.captureFile.empty()) {
    // The capture file is appended to across runs, while the transcript below is truncated.
    capture_ = open(options.captureFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (capture_ < 0) {
      *error = "cannot open " + options.captureFile + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!options.transcriptFile.empty()) {
    transcript_ =
        open(options.transcriptFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (transcript_ < 0) {
      *error = "cannot open " + options.transcriptFile + ": " + std::strerror(errno);
      return false;
    }
    // Each line is stamped with seconds since the server started; for example, 1234 ms gives "
    // 1.234 ".
    core_->SetTranscriptSink([this](const std::string& line) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "%8.3f ", static_cast<double>(NowMs()) / 1000.0);
      const std::string l = stamp + line + "\n";
      WriteAll(transcript_, l.data(), l.size());
    });
  }

  if (!options.tcp) {
    if (!OpenPty(error)) return false;
  } else if (!OpenListener(options.tcpAddress, &tcpListen_, &tcpBound_, error)) {
    return false;
  }

  if (options.control &&
      !OpenListener(options.controlAddress, &controlListen_, &controlBound_, error)) {
    return false;
  }
  // The initial modem lines are applied through the same control commands a client would send.
  interpreter_->Execute(std::string("set cts ") + (options.cts ? "1" : "0"), NowMs());
  interpreter_->Execute(std::string("set dsr ") + (options.dsr ? "1" : "0"), NowMs());
  return true;
}

bool SimServer::OpenPty(std::string* error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    *error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    *error = "ptsname failed";
    return false;
  }
  slavePath_ = name;
  // The slave stays open for the whole run, so the master never sees a hang-up when the
  // host closes and reopens the port.
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Both ends are set raw, so bytes pass through unchanged, with no echo, line editing or
  // character translation.
  if (slave_ < 0 || !MakeRaw(slave_) || !MakeRaw(master_)) {
    *error = std::string("cannot set the pseudo-terminal raw: ") + std::strerror(errno);
    return false;
  }
  SetNonBlocking(master_);
  if (!options_.ptyLink.empty()) {
    struct stat st {};
    // An existing symbolic link is replaced, but any other file at that path is refused and left
    // in place.
    if (lstat(options_.ptyLink.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        *error = options_.ptyLink + " exists and is not a symbolic link";
        return false;
      }
      unlink(options_.ptyLink.c_str());
    }
    if (symlink(name, options_.ptyLink.c_str()) != 0) {
      *error = "cannot link " + options_.ptyLink + ": " + std::strerror(errno);
      return false;
    }
    linkCreated_ = true;
  }
  return true;
}

void SimServer::ClosePty() {
  if (linkCreated_) {
    // Remove the link only while it still points at our slave.
    char target[256];
    const ssize_t n = readlink(options_.ptyLink.c_str(), target, sizeof target - 1);
    if (n > 0) {
      target[n] = '\0';
      if (slavePath_ == target) unlink(options_.ptyLink.c_str());
    }
    linkCreated_ = false;
  }
  // Both descriptors are set to -1 after closing, so a second ClosePty, or the one in Shutdown,
  // does nothing.
  for (int* fd : {&master_, &slave_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  linkOut_.clear();
}

bool SimServer::SetPlugged(bool plugged) {
  if (options_.tcp) return false;
  if (!plugged) {
    // A host that holds the slave now reads end of file or an error, as from a pulled cable.
    ClosePty();
    return true;
  }
  // Already plugged in: nothing to do. On a failed reopen, ClosePty undoes whatever part of
  // OpenPty had succeeded.
  if (master_ >= 0) return true;
  std::string error;
  if (OpenPty(&error)) return true;
  ClosePty();
  return false;
}

std::vector<std::string> SimServer::Endpoints() const {
  // Only what the caller cannot know: the ports the system chose for a requested port 0.
  std::vector<std::string> e;
  if (options_.tcp && options_.tcpAddress.port == 0) e.push_back("tcp " + tcpBound_.ToString());
  if (controlListen_ >= 0 && options_.controlAddress.port == 0)
    e.push_back("control " + controlBound_.ToString());
  return e;
}

void SimServer::SetModemLines(bool cts, bool dsr) {
  if (options_.modemFile.empty()) return;
  // TIOCM_CTS and TIOCM_DSR, the bits the modem-line shim hands back for TIOCMGET.
  const unsigned bits = (cts ? 0x020u : 0u) | (dsr ? 0x100u : 0u);
  char text[32];
  const int n = std::snprintf(text, sizeof text, "0x%X\n", bits);
  const std::string tmp = options_.modemFile + ".tmp";
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  WriteAll(fd, text, static_cast<size_t>(n));
  close(fd);
  rename(tmp.c_str(), options_.modemFile.c_str());  // readers never see a half-written file
}

void SimServer::SetBaud(unsigned baud) {
  baud_ = baud;
  // Resets the allowance, so a new rate starts from zero instead of using bytes earned at the old
  // rate.
  readTokens_ = 0;
  lastRefill_ = NowMs();
}

bool SimServer::SetAccept(bool accept) {
  if (!options_.tcp) return false;
  if (!accept) {
    if (tcpListen_ >= 0) close(tcpListen_);
    tcpListen_ = -1;
    return true;
  }
  if (tcpListen_ >= 0) return true;
  std::string error;
  NetAddress again = tcpBound_;
  // Reopens on the port bound before, so turning accept off and on keeps a port the system chose
  // for a requested port 0.
  return OpenListener(again, &tcpListen_, &tcpBound_, &error);
}

void SimServer::SetPowered(bool on) {
  if (!options_.tcp) return;
  if (!on) CloseLinkClient();
  // Power off drops the client and closes the listener, so new connects are refused until power
  // returns.
  SetAccept(on);
}

bool SimServer::DropClient() {
  if (tcpClient_ < 0) return false;
  CloseLinkClient();
  return true;
}

bool SimServer::ResetClient() {
  if (tcpClient_ < 0) return false;
  // Linger with a zero timeout makes close send a reset instead of an orderly shutdown.
  const linger reset = {1, 0};
  setsockopt(tcpClient_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  CloseLinkClient();
  return true;
}

bool SimServer::SetReceiveWindow(unsigned long bytes) {
  if (!options_.tcp) return false;
  window_ = bytes;
  // Taken over by the connections accepted from now on; the open one keeps what it has.
  if (tcpListen_ >= 0 && bytes > 0) {
    const int size = static_cast<int>(bytes);
    setsockopt(tcpListen_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  return true;
}

std::string SimServer::Connections() const {
  if (!options_.tcp) return "";
  return "accepted=" + std::to_string(accepted_) + " refused=" + std::to_string(refused_) +
         " open=" + (tcpClient_ >= 0 ? "1" : "0");
}

bool SimServer::DiscardUnread() {
  if (options_.tcp) {
    linkOut_.clear();  // replies not yet sent; what the host's socket holds is its own
    return true;
  }
  if (slave_ < 0) return false;
  // Replies already written but not yet read by the host, as when a port is opened afresh.
  linkOut_.clear();
  // TCIFLUSH on the slave discards bytes it has received and not yet been read, which here are the
  // printer's replies waiting for the host.
  return tcflush(slave_, TCIFLUSH) == 0;
}

bool SimServer::SetFlow(bool on) {
  if (slave_ < 0) return false;
  // The slave end is the host's: suspending its output makes the host's writes wait.
  return tcflow(slave_, on ? TCOON : TCOOFF) == 0;
}

void SimServer::CloseLinkClient() {
  if (tcpClient_ >= 0) close(tcpClient_);
  tcpClient_ = -1;
  linkOut_.clear();
}

int SimServer::LinkFd() const { return options_.tcp ? tcpClient_ : master_; }

void SimServer::ReadLink(uint64_t now) {
  const int fd = LinkFd();
  if (fd < 0) return;
  size_t want = kReadChunk;
  // With a baud rate, at most the whole tokens available are read. Example: 3.7 tokens allow 3
  // bytes, and fewer than 1 token allows no read at all.
  if (baud_ > 0) want = std::min(want, static_cast<size_t>(readTokens_));
  if (want == 0) return;
  uint8_t buf[kReadChunk];
  const ssize_t n = read(fd, buf, want);
  if (n > 0) {
    taken_ += static_cast<uint64_t>(n);
    if (baud_ > 0) readTokens_ -= static_cast<double>(n);
    if (capture_ >= 0) WriteAll(capture_, buf, static_cast<size_t>(n));
    const bool wasOn = core_->PowerOn();
    core_->Receive(buf, static_cast<size_t>(n), now);
    if (wasOn && !core_->PowerOn()) interpreter_->PublishModemLines();  // cut by a byte count
  } else if (options_.tcp && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
    CloseLinkClient();
  }
}

void SimServer::WriteLink() {
  const int fd = LinkFd();
  if (fd < 0 || blackHole_) {
    linkOut_.clear();  // nobody to hear it, as on an unplugged cable
    return;
  }
  while (!linkOut_.empty()) {
    // MSG_NOSIGNAL makes a vanished peer show up as an error return instead of a SIGPIPE that
    // would end the process.
    const ssize_t w = options_.tcp ? send(fd, linkOut_.data(), linkOut_.size(), MSG_NOSIGNAL)
                                   : write(fd, linkOut_.data(), linkOut_.size());
    if (w > 0) {
      linkOut_.erase(0, static_cast<size_t>(w));
    } else {
      if (w < 0 && options_.tcp && errno != EAGAIN && errno != EINTR) CloseLinkClient();
      return;
    }
  }
}

void SimServer::AcceptLinkClient() {
  const int c = accept4(tcpListen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (c < 0) return;
  if (tcpClient_ >= 0) {  // one client at a time, as the printer's interface serves: reset
    const linger reset = {1, 0};
    setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(c);
    ++refused_;
    return;
  }
  ++accepted_;
  const int one = 1;
  // Turning Nagle off lets replies of only a few bytes leave at once instead of waiting to be
  // combined.
  setsockopt(c, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
  tcpClient_ = c;
}

void SimServer::AcceptControlClient() {
  const int c = accept4(controlListen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (c < 0) return;
  ControlClient cc;
  cc.fd = c;
  controls_.push_back(std::move(cc));
}

void SimServer::ServeControlClient(ControlClient& c, uint64_t now) {
  // While a client waits, its later lines stay unread in c.in, so one client's commands always run
  // in order. The wait ends with "ok" when the condition holds, or "err timeout" once its deadline
  // passes.
  if (c.isWaiting) {
    if (c.waiting.until && c.waiting.until()) {
      c.out += "ok\n";
      c.isWaiting = false;
    } else if (now >= c.deadline) {
      c.out += "err timeout\n";
      c.isWaiting = false;
    }
  }
  while (!c.isWaiting) {
    const size_t nl = c.in.find('\n');
    if (nl == std::string::npos) break;
    std::string line = c.in.substr(0, nl);
    c.in.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines of only spaces and tabs get no answer at all.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (line == "quit") {
      c.out += "ok\n";
      c.closing = true;
      break;
    }
    ControlReply r = interpreter_->Execute(line, now);
    // A command with a condition is answered "ok" at once if the condition already holds;
    // otherwise the client waits, for at most waitMs.
    if (r.until) {
      if (r.until()) {
        c.out += "ok\n";
      } else {
        c.waiting = std::move(r);
        c.isWaiting = true;
        c.deadline = now + c.waiting.waitMs;
      }
    } else {
      c.out += r.Render();
    }
  }
}

void SimServer::Run(int stopFd) {
  lastRefill_ = NowMs();
  for (;;) {
    uint64_t now = NowMs();
    if (baud_ > 0) {
      // Read no faster than the line would deliver: 10 bits a byte.
      readTokens_ += static_cast<double>(now - lastRefill_) * baud_ / 10000.0;
      // The allowance is capped at about 10 ms of line time, but never below 64 bytes. For
      // example, the cap is 96 at 9600 baud and 64 at 1200 baud.
      readTokens_ = std::min(readTokens_, std::max(64.0, baud_ / 100.0));
      lastRefill_ = now;
    }
    // Due output is collected at the top of every pass, so replies timed by the core go out even
    // when no event woke the loop.
    const std::vector<uint8_t> due = core_->TakeDueOutput(now);
    linkOut_.append(due.begin(), due.end());
    WriteLink();
    for (auto& c : controls_) ServeControlClient(c, now);

    std::vector<pollfd> fds;
    fds.push_back({stopFd, POLLIN, 0});
    const int link = LinkFd();
    // With no POLLIN, the host's bytes stay in the kernel, so a stalled or throttled link pushes
    // back on the host's writes.
    const bool canRead = !stalled_ && !blackHole_ && (baud_ == 0 || readTokens_ >= 1.0);
    if (link >= 0) {
      short ev = 0;
      if (canRead) ev |= POLLIN;
      if (!linkOut_.empty()) ev |= POLLOUT;
      fds.push_back({link, ev, 0});
    }
    // Index 0 always holds stopFd, so a linkIndex of 0 means there is no link descriptor this
    // pass.
    const size_t linkIndex = link >= 0 ? 1 : 0;
    const size_t listenIndex = fds.size();
    if (tcpListen_ >= 0) fds.push_back({tcpListen_, POLLIN, 0});
    const size_t controlIndex = fds.size();
    if (controlListen_ >= 0) fds.push_back({controlListen_, POLLIN, 0});
    const size_t clientsIndex = fds.size();
    for (const auto& c : controls_) {
      short ev = c.closing ? 0 : POLLIN;
      if (!c.out.empty()) ev |= POLLOUT;
      fds.push_back({c.fd, ev, 0});
    }

    uint64_t timeout = kIdlePollMs;
    const uint64_t next = core_->NextDueMs();
    if (next != UINT64_MAX) timeout = std::min(timeout, next > now ? next - now : 0);
    for (const auto& c : controls_) {
      // Polls every 5 ms while a client waits, because its condition is checked only when the loop
      // comes round.
      if (c.isWaiting) timeout = std::min<uint64_t>(timeout, 5);
    }
    // Wakes every 2 ms while reading is held back only by the baud allowance, so the refill above
    // happens promptly.
    if (baud_ > 0 && !canRead && !stalled_ && !blackHole_) timeout = std::min<uint64_t>(timeout, 2);

    const int n = poll(fds.data(), fds.size(), static_cast<int>(timeout));
    if (n < 0 && errno != EINTR) break;
    // On a timeout or EINTR, the next pass handles due output and waiting clients.
    if (n <= 0) continue;
    // Any event on stopFd, readable or hang-up, ends the loop.
    if (fds[0].revents) break;
    now = NowMs();
    if (linkIndex && (fds[linkIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (fds[linkIndex].revents & POLLIN) {
        ReadLink(now);
      } else if (options_.tcp) {
        CloseLinkClient();
      }
    }
    // Accepts only when the slot still holds the listener that was polled.
    if (tcpListen_ >= 0 && listenIndex < fds.size() && fds[listenIndex].fd == tcpListen_ &&
        (fds[listenIndex].revents & POLLIN)) {
      AcceptLinkClient();
    }
    // controls_ cannot grow or shrink inside this loop, because accepting and removing clients
    // both come after it. That keeps entry i matched with fds[clientsIndex + i].
    for (size_t i = 0; i < controls_.size(); ++i) {
      auto& c = controls_[i];
      const short re = fds[clientsIndex + i].revents;
      if (re & POLLIN) {
        char buf[4096];
        const ssize_t r = read(c.fd, buf, sizeof buf);
        if (r > 0) {
          c.in.append(buf, static_cast<size_t>(r));
          if (c.in.size() > kMaxControlLine && c.in.find('\n') == std::string::npos) {
            c.closing = true;  // not a client of this protocol
            c.in.clear();
          }
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
          c.closing = true;
          c.out.clear();
        }
      } else if (re & (POLLHUP | POLLERR)) {
        c.closing = true;
        c.out.clear();
      }
      ServeControlClient(c, now);
      if (!c.out.empty()) {
        const ssize_t w = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (w > 0) c.out.erase(0, static_cast<size_t>(w));
        else if (w < 0 && errno != EAGAIN && errno != EINTR) c.out.clear(), c.closing = true;
      }
    }
    // A closing client is removed only once its output has been sent, so "quit" still delivers its
    // "ok" first.
    controls_.erase(std::remove_if(controls_.begin(), controls_.end(),
                                   [](const ControlClient& c) {
                                     if (c.closing && c.out.empty()) {
                                       close(c.fd);
                                       return true;
                                     }
                                     return false;
                                   }),
                    controls_.end());
    // New control clients are added last, after the index-based loop above; they are first polled
    // on the next pass.
    if (controlListen_ >= 0 && controlIndex < fds.size() &&
        fds[controlIndex].fd == controlListen_ && (fds[controlIndex].revents & POLLIN)) {
      AcceptControlClient();
    }
  }
}

void SimServer::Shutdown() {
  ClosePty();
  // Leaves the modem-line file with CTS and DSR clear, but only once Start has created the
  // interpreter.
  if (!options_.modemFile.empty() && interpreter_) SetModemLines(false, false);
  for (auto& c : controls_) close(c.fd);
  controls_.clear();
  // Each descriptor is set to -1 after closing, so the destructor's second Shutdown closes nothing
  // twice.
  for (int* fd : {&tcpListen_, &tcpClient_, &controlListen_, &capture_, &transcript_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace sim
}  // namespace escpos
