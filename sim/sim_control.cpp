/*
 * Client side of the simulator's line-based control channel over one TCP socket. Connect turns the
 * address into an IPv4 endpoint and retries until the simulator accepts. Send writes one command
 * line, then reads lines through ReadLine until "ok" or "err", and Value picks the first data
 * line. ReadLine keeps any bytes past the returned line in buffer_ for the next call, so answers
 * are consumed strictly in order. Close drops that buffer together with the socket, and Send
 * closes after a failed write or a timeout, so a late answer is never read as the next command's.
 */
#include "sim/sim_control.h"

#include <chrono>
#include <cstdlib>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "sim/net_address.h"

namespace escpos {
namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) { closesocket(s); }
bool StartSockets() {
  // The lambda runs WSAStartup once for the whole process, and its result is kept, so a failed
  // start stays failed for every later call.
  static bool started = [] {
    WSADATA d;
    return WSAStartup(MAKEWORD(2, 2), &d) == 0;
  }();
  return started;
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void CloseSocket(Socket s) { close(s); }
bool StartSockets() { return true; }
#endif

// Waits until the socket is readable; false on timeout or error.
bool WaitReadable(Socket s, unsigned ms) {
#ifdef _WIN32
  fd_set r;
  FD_ZERO(&r);
  FD_SET(s, &r);
  timeval tv{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
  return select(0, &r, nullptr, nullptr, &tv) > 0;
#else
  pollfd p{s, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(ms)) > 0;
#endif
}

// The time a "wait WHAT VALUE MS" command may take in the simulator before it answers; 0 for any
// other command.
unsigned long WaitCommandMs(const std::string& line) {
  if (line.compare(0, 5, "wait ") != 0) return 0;
  // Takes the number after the last space. For example, "wait drawer open 3000" gives 3000, while
  // a last word with no leading digits gives 0, which Send treats as an ordinary command.
  const size_t last = line.find_last_of(' ');
  return std::strtoul(line.c_str() + last + 1, nullptr, 10);
}

unsigned Remaining(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A deadline already passed yields 0, which ReadLine treats as a timeout without polling.
  return left > 0 ? static_cast<unsigned>(left) : 0;
}

}  // namespace

SimControl::~SimControl() { Close(); }

void SimControl::Close() {
  if (fd_ >= 0) CloseSocket(static_cast<Socket>(fd_));
  fd_ = -1;
  buffer_.clear();
}

bool SimControl::Connect(const std::string& address, unsigned timeoutMs) {
  Close();
  std::string text = address;
  // With no address and no ESCPOS_SIM_CONTROL variable, Connect fails at once without touching the
  // network.
  if (text.empty()) {
    const char* env = std::getenv("ESCPOS_SIM_CONTROL");
    if (!env) return false;
    text = env;
  }
  NetAddress where;
  if (!ParseNetAddress(text, &where) || !StartSockets()) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(where.port);
  if (inet_pton(AF_INET, where.host.c_str(), &a.sin_addr) != 1) return false;
  // The simulator answers connects at once; retry briefly in case it is still starting.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The do-while makes at least one attempt even with timeoutMs 0. Each attempt uses a fresh
  // socket, and the one that failed is closed first.
  do {
    const Socket s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket) return false;
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      fd_ = static_cast<long long>(s);
      return true;
    }
    CloseSocket(s);
#ifdef _WIN32
    Sleep(20);
#else
    usleep(20000);
#endif
  } while (Clock::now() < deadline);
  return false;
}

bool SimControl::ReadLine(std::string* line, unsigned timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      *line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      // Drops a trailing CR, so CRLF answers compare equal to "ok" and the other markers.
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    const unsigned left = Remaining(deadline);
    if (left == 0 || !WaitReadable(static_cast<Socket>(fd_), left)) return false;
    char buf[4096];
    const int n = static_cast<int>(recv(static_cast<Socket>(fd_), buf, sizeof buf, 0));
    // A return of 0 means the simulator closed the connection, which is reported like a timeout.
    if (n <= 0) return false;
    buffer_.append(buf, static_cast<size_t>(n));
  }
}

SimReply SimControl::Send(const std::string& line, unsigned timeoutMs) {
  SimReply r;
  if (fd_ < 0) {
    r.error = "not connected";
    return r;
  }
  const std::string out = line + "\n";
  size_t sent = 0;
  while (sent < out.size()) {
    const int n = static_cast<int>(
        send(static_cast<Socket>(fd_), out.data() + sent, static_cast<int>(out.size() - sent), 0));
    if (n <= 0) {
      Close();
      r.error = "not connected";
      return r;
    }
    sent += static_cast<size_t>(n);
  }
  // An answer cut off before the simulator's own wait ends would put the stream out of step.
  constexpr unsigned long kWaitAnswerMarginMs = 5000;
  const unsigned long waitMs = WaitCommandMs(line);
  // The limit is stretched only when a wait command needs it. Example: "wait ... 20000" with
  // timeoutMs 10000 gets 25000 ms, while with timeoutMs 30000 it keeps 30000.
  const unsigned long limitMs = waitMs != 0 && waitMs + kWaitAnswerMarginMs > timeoutMs
                                    ? waitMs + kWaitAnswerMarginMs
                                    : timeoutMs;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
  std::string l;
  // Lines that are neither "= ..." data, "ok" nor "err ..." are skipped and do not end the answer.
  while (ReadLine(&l, Remaining(deadline))) {
    if (l.compare(0, 2, "= ") == 0) {
      r.data.push_back(l.substr(2));
    } else if (l == "ok") {
      r.ok = true;
      return r;
    } else if (l.compare(0, 4, "err ") == 0) {
      r.error = l.substr(4);
      return r;
    }
  }
  // The answer did not come in time: the stream is out of step now, so start afresh.
  Close();
  r.error = "timeout";
  return r;
}

std::string SimControl::Value(const std::string& line, unsigned timeoutMs) {
  const SimReply r = Send(line, timeoutMs);
  // A failed command and an ok answer with no data lines both give the empty string.
  return r.ok && !r.data.empty() ? r.data.front() : std::string();
}

}  // namespace sim
}  // namespace escpos
