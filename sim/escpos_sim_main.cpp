// escpos-sim: a simulated ESC/POS receipt printer on a pseudo-terminal or on TCP, with a control
// channel for tests. See sim/README.md for the command line and the control language.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/sim_server.h"

namespace {

// A self-pipe: the signal handler writes one byte, and the server's Run loop watches the read end,
// so a signal stops the loop without any work inside the handler.
int g_stopPipe[2] = {-1, -1};

void OnSignal(int) {
  const char b = 1;
  // Only write is used here, since it is safe to call from a signal handler; a failed write is
  // ignored.
  const ssize_t ignored = write(g_stopPipe[1], &b, 1);
  (void)ignored;
}

void Usage() {
  std::fprintf(stderr,
               "usage: escpos-sim (--pty LINK | --tcp HOST:PORT) [--control HOST:PORT]\n"
               "                  [--model thermal|impact] [--capture FILE] [--transcript FILE]\n"
               "                  [--baud N] [--modem-file FILE] [--cts 0|1] [--dsr 0|1]\n"
               "                  [--identity ok|wrong|none] [--drawer-pin 2|5] [--kick-delay MS]\n"
               "                  [--realtime parse|scan]\n");
}

bool ParseUnsigned(const char* s, unsigned long max, unsigned long* out) {
  char* end = nullptr;
  // An empty string or a leading minus sign is rejected outright, because strtoul would turn a
  // negative number into a large value. Trailing characters and values above max also fail.
  if (!*s || *s == '-') return false;
  const unsigned long v = std::strtoul(s, &end, 10);
  if (*end || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace escpos::sim;
  ServerOptions o;
  bool havePty = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    unsigned long n = 0;
    auto bad = [&](const char* what) {
      std::fprintf(stderr, "escpos-sim: %s %s\n", what, v ? v : "(missing)");
      Usage();
      return 2;
    };
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    }
    // Every option except help takes a value, so any other word at the end of the command line is
    // reported as a missing value.
    if (!v) return bad(("missing value for " + a).c_str());
    ++i;
    if (a == "--pty") {
      o.ptyLink = v;
      havePty = true;
    } else if (a == "--tcp") {
      if (!ParseNetAddress(v, &o.tcpAddress)) return bad("bad --tcp address");
      o.tcp = true;
    } else if (a == "--control") {
      if (!ParseNetAddress(v, &o.controlAddress)) return bad("bad --control address");
      o.control = true;
    } else if (a == "--model") {
      if (std::strcmp(v, "thermal") == 0) o.model = Model::Thermal;
      else if (std::strcmp(v, "impact") == 0) o.model = Model::Impact;
      else return bad("bad --model");
    } else if (a == "--capture") {
      o.captureFile = v;
    } else if (a == "--transcript") {
      o.transcriptFile = v;
    } else if (a == "--modem-file") {
      o.modemFile = v;
    } else if (a == "--baud") {
      if (!ParseUnsigned(v, 4000000, &n)) return bad("bad --baud");
      o.baud = static_cast<unsigned>(n);
    } else if (a == "--cts" || a == "--dsr") {
      // Only the exact strings "0" and "1" are accepted; the first character then picks the value.
      if (std::strcmp(v, "0") != 0 && std::strcmp(v, "1") != 0) return bad(("bad " + a).c_str());
      (a == "--cts" ? o.cts : o.dsr) = v[0] == '1';
    } else if (a == "--identity") {
      if (std::strcmp(v, "ok") == 0) o.identity = IdentityMode::Ok;
      else if (std::strcmp(v, "wrong") == 0) o.identity = IdentityMode::Wrong;
      else if (std::strcmp(v, "none") == 0) o.identity = IdentityMode::None;
      else return bad("bad --identity");
    } else if (a == "--realtime") {
      if (std::strcmp(v, "parse") == 0) o.scanRealTime = false;
      else if (std::strcmp(v, "scan") == 0) o.scanRealTime = true;
      else return bad("bad --realtime");
    } else if (a == "--drawer-pin") {
      if (std::strcmp(v, "2") != 0 && std::strcmp(v, "5") != 0) return bad("bad --drawer-pin");
      // The pin number comes from the single digit that was checked just before.
      o.drawerPin = v[0] - '0';
    } else if (a == "--kick-delay") {
      if (!ParseUnsigned(v, 600000, &n)) return bad("bad --kick-delay");
      o.kickDelayMs = static_cast<unsigned>(n);
    } else {
      --i;
      return bad(("unknown option " + a).c_str());
    }
  }
  // Both options given, or neither, is an error: exactly one link is required.
  if (havePty == o.tcp) {
    std::fprintf(stderr, "escpos-sim: give exactly one of --pty LINK and --tcp HOST:PORT\n");
    Usage();
    return 2;
  }

  // The pipe is made before the handlers are installed, so a signal never writes to fd -1.
  if (pipe2(g_stopPipe, O_CLOEXEC) != 0) return 1;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // With SIGPIPE ignored, writing to a peer that has gone away returns an error instead of ending
  // the process.
  signal(SIGPIPE, SIG_IGN);

  SimServer server;
  std::string error;
  if (!server.Start(o, &error)) {
    std::fprintf(stderr, "escpos-sim: %s\n", error.c_str());
    // Shutdown runs even after a failed Start, to release whatever Start had already opened.
    server.Shutdown();
    return 1;
  }
  // The endpoints and then "ready" are printed and flushed, so a test reading stdout knows where
  // to connect and when the server is listening.
  for (const auto& e : server.Endpoints()) std::printf("%s\n", e.c_str());
  std::printf("ready\n");
  std::fflush(stdout);
  server.Run(g_stopPipe[0]);
  server.Shutdown();
  return 0;
}
