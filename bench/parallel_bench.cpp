// The parallel line under Wine against the simulated printer on an LPT port, in the Windows mode
// the program runs as (scripts/bench-parallel runs it as itself, as a Windows 98 and as an NT 4
// program): the write throughput over the pseudo-terminal, the time from a printer that stops
// taking data to the port's power-off report, and the CPU of a claimed idle printer. Reported,
// never checked against a limit; one JSON object a line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/sim_control.h"
#include "tests/support/windows_version.h"
#include "transport/parallel/parallel_port.h"
#include "transport/port/os_kind.h"

// The service objects as the port sees them.
class CPOSPrinter {};
class CCashDrawer {};
void PortOutputComplete(CPOSPrinter*) {}
void PortClearDownloadMarks(CPOSPrinter*) {}
void PortClearImageMarks(CPOSPrinter*) {}
int PortDrawerOpenLevel(CCashDrawer*) { return 1; }
int PortPrinterBusy(CPOSPrinter*) { return 0; }
unsigned long PortPrinterLastWriteTick(CPOSPrinter*) { return 0; }

namespace {

escpos::sim::SimControl g_sim;

double Seconds(const FILETIME& f) {
  ULARGE_INTEGER u;
  u.LowPart = f.dwLowDateTime;
  u.HighPart = f.dwHighDateTime;
  return static_cast<double>(u.QuadPart) / 1e7;
}

double ProcessCpuSeconds() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

bool Claim(CParallelPort& port, CPOSPrinter* so) {
  const char* name = std::getenv("ESCPOS_SIM_PORT");
  PortAddress a;
  a.name = std::string("\\\\.\\") + (name ? name : "");
  port.m_strDeviceName = "Thermal";
  port.m_pPrinter = so;
  port.m_nDrawerClose = 1;
  const DWORD start = GetTickCount();
  while (port.InitPort(a) != 1) {
    if (GetTickCount() - start > 5000) return false;
    Sleep(100);
  }
  return port.Claim(3000) == 0;
}

void Report(const char* mode, const char* figure, double value, const char* unit,
            const char* beside) {
  std::printf(
      "{\"mode\": \"%s\", \"figure\": \"%s\", \"value\": %.2f, \"unit\": \"%s\", "
      "\"beside\": \"%s\"}\n",
      mode, figure, value, unit, beside);
}

// Writes `total` bytes in 4 KB writes; KB/s, 0 when a write failed.
double WriteRate(CParallelPort& port, size_t total) {
  std::vector<char> chunk(4096, 'x');
  for (size_t i = 63; i < chunk.size(); i += 64) chunk[i] = '\n';
  const DWORD start = GetTickCount();
  for (size_t sent = 0; sent < total; sent += chunk.size())
    if (port.Write(chunk.data(), static_cast<long>(chunk.size())) != 1) return 0;
  const DWORD ms = GetTickCount() - start;
  return ms == 0 ? 0 : static_cast<double>(total) / 1024.0 / (ms / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  int asOlder = 0;
  if (testsupport::RunAsWindowsVersion(&argc, argv, &asOlder)) return asOlder;
  const int kind = ports::GetOSKind();
  const char* mode = kind == ports::kNt5OrLater ? "overlapped"
                     : kind == ports::kWin9x    ? "win98"
                                                : "nt40";
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
  if (!g_sim.Connect()) {
    std::fprintf(stderr, "no simulated printer (ESCPOS_SIM_CONTROL)\n");
    return 2;
  }
  for (const char* c : {"set flow on", "set power on", "set baud 0", "set cover closed", "clear"})
    g_sim.Do(c);
  CPOSPrinter so;
  CParallelPort port;
  if (!Claim(port, &so)) {
    std::fprintf(stderr, "claim failed\n");
    return 3;
  }

  // Throughput: the printer reading as fast as it can, and paced to 460800 baud (46 KB/s).
  Report(mode, "write rate, printer unpaced", WriteRate(port, 256 * 1024), "KB/s", "");
  g_sim.Do("clear");
  g_sim.Do("set baud 460800");
  Report(mode, "write rate, printer at 460800 baud", WriteRate(port, 128 * 1024), "KB/s",
         "the printer reads 46 KB/s");
  g_sim.Do("set baud 0");
  Sleep(2000);
  g_sim.Do("clear");

  // Idle: the client process's own CPU while the status thread runs (the Wine server's is not
  // in it).
  const double cpu0 = ProcessCpuSeconds();
  const DWORD t0 = GetTickCount();
  Sleep(static_cast<DWORD>(idleSeconds) * 1000);
  const double share = (ProcessCpuSeconds() - cpu0) / ((GetTickCount() - t0) / 1000.0) * 100.0;
  Report(mode, "claimed idle printer, client process CPU", share, "% of one core", "");

  // A printer that stops taking data and goes silent: the time to the port's report (2002, or in
  // the synchronous modes the silence probe's 201, whichever comes first).
  const DWORD off = GetTickCount();
  g_sim.Do("set power off");
  g_sim.Do("set flow off");
  int status = 0;
  while (GetTickCount() - off < 20000) {
    status = port.GetStatus();
    if (status == 2002 || status == 201) break;
    Sleep(5);
  }
  // Two status passes and two failed NUL writes: each waits 500 ms when overlapped, the claim's
  // write time-out (3000 ms) when synchronous.
  const int writeLimitMs = kind == ports::kNt5OrLater ? 500 : 3000;
  char beside[128];
  std::snprintf(beside, sizeof beside,
                "GetStatus %d; two 500 ms passes plus two %d ms write limits: %d ms", status,
                writeLimitMs, 2 * 500 + 2 * writeLimitMs);
  Report(mode, "printer stops taking data to the port's report", GetTickCount() - off, "ms",
         beside);
  g_sim.Do("set flow on");
  g_sim.Do("set power on");
  port.ClosePort();
  return 0;
}
