// Under Wine, through sim/run-with-sim.sh: the simulated printer is reachable as a COM port,
// its modem lines read through GetCommModemStatus, and every byte value passes unchanged.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/sim_control.h"

namespace {

// Counts the failed checks. Check logs a failure and goes on, so one run reports every failing
// step, and the exit status depends on this count.
int g_failures = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("FAIL: %s\n", what.c_str());
    ++g_failures;
  }
}

std::string Hex(const std::vector<unsigned char>& b) {
  std::string s;
  char x[4];
  for (size_t i = 0; i < b.size(); ++i) {
    // The first byte has no leading space, giving for example "16 12 12"; x holds a space, two
    // digits and the NUL.
    std::snprintf(x, sizeof x, i ? " %02X" : "%02X", b[i]);
    s += x;
  }
  return s;
}

// Reads until `want` bytes came, or until two reads in a row (at most 2 s each) got nothing.
std::vector<unsigned char> ReadReply(HANDLE h, size_t want) {
  std::vector<unsigned char> got;
  // The empty counter restarts whenever data comes, so only two empty reads in a row end the loop
  // early.
  for (int empty = 0; empty < 2 && got.size() < want;) {
    unsigned char buf[64];
    // It never asks for more than is still wanted, capped by the buffer: with 256 wanted and 200
    // got, it reads 56.
    const size_t room = want - got.size() < sizeof buf ? want - got.size() : sizeof buf;
    DWORD n = 0;
    if (ReadFile(h, buf, static_cast<DWORD>(room), &n, nullptr) && n > 0) {
      got.insert(got.end(), buf, buf + n);
      empty = 0;
    } else {
      ++empty;
    }
  }
  return got;
}

bool WriteBytes(HANDLE h, const std::vector<unsigned char>& b) {
  DWORD n = 0;
  // A short write counts as a failure, as does a failed call.
  return WriteFile(h, b.data(), static_cast<DWORD>(b.size()), &n, nullptr) && n == b.size();
}

}  // namespace

int main() {
  const char* port = std::getenv("ESCPOS_SIM_PORT");
  if (!port) {
    std::printf("FAIL: run me through sim/run-with-sim.sh\n");
    return 1;
  }
  escpos::sim::SimControl control;
  Check(control.Connect(), "control channel");
  const std::string name = std::string("\\\\.\\") + port;
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::printf("FAIL: open %s: %lu\n", name.c_str(), GetLastError());
    return 1;
  }
  // Zero interval and multiplier values with fixed totals put a time limit on each ReadFile and
  // WriteFile, so an empty read in ReadReply returns instead of blocking.
  COMMTIMEOUTS t = {0, 0, 50, 0, 2000};
  SetCommTimeouts(h, &t);
  // The line settings a service object makes: 8 data bits, no parity, no flow control.
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  Check(GetCommState(h, &dcb) != 0, "GetCommState");
  dcb.BaudRate = CBR_19200;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  // Binary mode with software and hardware flow control off lets XON, XOFF and every other value
  // pass as data, which the 256-byte checks need.
  dcb.fBinary = TRUE;
  dcb.fOutX = dcb.fInX = FALSE;
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
  Check(SetCommState(h, &dcb) != 0, "SetCommState");

  struct Lines {
    const char* command;
    DWORD expected;
  } lines[] = {{"set cts 1", MS_CTS_ON | MS_DSR_ON},
               {"set cts 0", MS_DSR_ON},
               {"set dsr 0", 0},
               {"set cts 1", MS_CTS_ON},
               {"set dsr 1", MS_CTS_ON | MS_DSR_ON}};
  // DSR is on from the first step, so each command changes one line, and the mask ignores the
  // other modem bits.
  for (const auto& l : lines) {
    Check(control.Do(l.command), l.command);
    // A non-zero start value keeps a call that fails without writing from matching an expected 0.
    DWORD status = 0xFFFF;
    Check(GetCommModemStatus(h, &status) && (status & (MS_CTS_ON | MS_DSR_ON)) == l.expected,
          std::string("modem lines after ") + l.command);
  }

  Check(WriteBytes(h, {0x10, 0x04, 0x01, 0x10, 0x04, 0x02, 0x10, 0x04, 0x04}),
        "write the claim probe");
  // The healthy printer answers the three requests in order.
  Check(Hex(ReadReply(h, 3)) == "16 12 12", "claim probe replies");
  Check(control.Do("set cover open"), "set cover open");
  Check(WriteBytes(h, {0x10, 0x04, 0x02}), "write DLE EOT 2");
  Check(Hex(ReadReply(h, 1)) == "16", "cover open reply");
  Check(control.Do("set cover closed") && control.Do("clear"), "reset");

  std::vector<unsigned char> all;
  for (int v = 0; v < 256; ++v) all.push_back(static_cast<unsigned char>(v));
  Check(WriteBytes(h, all), "write 256 byte values");
  Check(control.Do("wait bytes 256 5000", 10000), "all 256 bytes arrived");
  Check(control.Value("get bytes") == Hex(all), "the bytes arrived unchanged");
  // And the other way: every byte value the printer sends reaches the host unchanged.
  Check(control.Do("inject " + Hex(all)), "inject 256 byte values");
  // The 256 bytes are read back and compared in the same hex form.
  Check(Hex(ReadReply(h, all.size())) == Hex(all), "the printer's bytes arrived unchanged");

  CloseHandle(h);
  if (g_failures == 0) std::printf("PASS\n");
  return g_failures == 0 ? 0 : 1;
}
