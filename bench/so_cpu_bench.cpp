// Benchmark, not a test: what the serial service object costs in CPU under Wine, beside the
// time its bytes take on a 115200-baud line. CPU is this Wine process's user and system time
// plus the Wine server's (every wait, event and I/O request of ours costs the server too; the
// server's is read from Linux's /proc through Wine's Z: drive). From each figure the CPU that
// the same client spends meanwhile with the printer claimed, enabled and idle is taken away,
// so that the figure is the cost of the work alone. Prints one JSON object a line.
//   so_cpu_bench [idle seconds]   (under scripts/bench-so, which starts the printer and
//                                  names the Wine server's pid in ESCPOS_BENCH_SERVER_PID)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/wine_bench_support.h"
#include "sim/sim_control.h"
#include "tests/support/control_object.h"
#include "transport/serial/serial_line.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"

using namespace testco;

namespace {

constexpr double kBaud = 115200.0;

// A Linux file through Wine's Z: drive as text; empty when it cannot be read.
std::string ReadLinuxFile(const std::string& path, DWORD limit = 4096) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string text(limit, '\0');
  DWORD got = 0;
  const BOOL ok = ReadFile(h, &text[0], limit, &got, nullptr);
  CloseHandle(h);
  text.resize(ok ? got : 0);
  return text;
}

// This process's Linux pid, found once: the process named so_cpu_bench whose environment holds
// this run's simulator control address (other runs on the machine have their own). Empty when
// it is not found; the figures then come from the process times, in 10 ms ticks.
std::string g_ownLinuxPid;

void FindOwnLinuxPid() {
  const char* control = std::getenv("ESCPOS_SIM_CONTROL");
  if (!control) return;
  const std::string marker = std::string("ESCPOS_SIM_CONTROL=") + control + '\0';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("Z:\\proc\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string base = "Z:\\proc\\" + name + "\\";
    if (ReadLinuxFile(base + "comm").rfind("so_cpu_bench", 0) != 0) continue;
    if (ReadLinuxFile(base + "environ", 1 << 16).find(marker) == std::string::npos) continue;
    g_ownLinuxPid = name;
    break;
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Totals over the threads of a Linux process, from each thread's schedstat: the run time to the
// nanosecond and how many times the thread was given a core (each wake-up is one; a thread
// that keeps running past its time slice adds more). Threads that ended meanwhile are not
// counted: the benchmark's threads live as long as the claim. `skipMain` leaves out the
// process's first thread (its Linux thread id is the process id): the benchmark's own, which
// pumps messages and reads these files. False when nothing can be read.
struct ThreadTotals {
  double cpuSeconds = 0;
  double runs = 0;
};

bool ReadThreadTotals(const std::string& pid, ThreadTotals* totals, bool skipMain = false) {
  const std::string tasks = "Z:\\proc\\" + pid + "\\task\\";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((tasks + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  *totals = ThreadTotals();
  bool any = false;
  do {
    const std::string name = found.cFileName;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (skipMain && name == pid) continue;
    const std::string text = ReadLinuxFile(tasks + name + "\\schedstat", 256);
    if (text.empty()) continue;
    // "run-ns wait-ns runs"
    char* end = nullptr;
    totals->cpuSeconds += std::strtod(text.c_str(), &end) / 1e9;
    std::strtod(end, &end);
    totals->runs += std::strtod(end, nullptr);
    any = true;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return any;
}

double OwnThreadsCpuSeconds() {
  ThreadTotals t;
  if (g_ownLinuxPid.empty() || !ReadThreadTotals(g_ownLinuxPid, &t)) return -1;
  return t.cpuSeconds;
}

// User plus system time of this process, every thread of it, in seconds.
double OwnCpuSeconds() {
  const double precise = OwnThreadsCpuSeconds();
  if (precise >= 0) return precise;
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

// CPU time of the Wine server in seconds (to the nanosecond: its one thread's run time), -1 when
// it cannot be read. The server itself opens the files its clients name, so "self" would be the
// server too: it is named by its pid.
double ServerCpuSeconds(const std::string& pid) {
  const std::string path = "Z:\\proc\\" + pid + "\\schedstat";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  char text[256];
  DWORD got = 0;
  const BOOL ok = ReadFile(h, text, sizeof text - 1, &got, nullptr);
  CloseHandle(h);
  if (!ok || got == 0) return -1;
  text[got] = 0;
  return std::strtod(text, nullptr) / 1e9;
}

// A mark for a trace of the run: a debug string, and a named event for the server's own trace.
void Mark(const char* name) {
  OutputDebugStringA(name);
  const HANDLE h =
      CreateEventA(nullptr, FALSE, FALSE, (std::string("so_cpu_bench.") + name).c_str());
  if (h) CloseHandle(h);
}

struct Sample {
  double client = 0;  // seconds of CPU
  double server = 0;
  double clientRuns = 0;  // times the threads were given a core (ThreadTotals)
  double serverRuns = 0;
  // The same for the threads other than the benchmark's own: the service object's.
  double object = 0;
  double objectRuns = 0;
  ULONGLONG wallMs = 0;
};

std::string g_serverPid;

Sample Take() {
  Sample s;
  ThreadTotals own;
  if (!g_ownLinuxPid.empty() && ReadThreadTotals(g_ownLinuxPid, &own)) {
    s.client = own.cpuSeconds;
    s.clientRuns = own.runs;
    if (ReadThreadTotals(g_ownLinuxPid, &own, true)) {
      s.object = own.cpuSeconds;
      s.objectRuns = own.runs;
    }
  } else {
    s.client = OwnCpuSeconds();
  }
  ThreadTotals server;
  if (!g_serverPid.empty() && ReadThreadTotals(g_serverPid, &server)) {
    s.server = server.cpuSeconds;
    s.serverRuns = server.runs;
  } else {
    s.server = g_serverPid.empty() ? 0 : ServerCpuSeconds(g_serverPid);
  }
  s.wallMs = GetTickCount64();
  return s;
}

// A window between two samples, and windows added up.
struct Window {
  double client = 0, server = 0, clientRuns = 0, serverRuns = 0, seconds = 0;
  double object = 0, objectRuns = 0;
  void Add(const Sample& a, const Sample& b) {
    object += b.object - a.object;
    objectRuns += b.objectRuns - a.objectRuns;
    client += b.client - a.client;
    server += b.server - a.server;
    clientRuns += b.clientRuns - a.clientRuns;
    serverRuns += b.serverRuns - a.serverRuns;
    seconds += static_cast<double>(b.wallMs - a.wallMs) / 1000.0;
  }
  double Rate() const { return (client + server) / seconds; }  // CPU seconds a second
  double ClientRate() const { return client / seconds; }
  double ClientWakes() const { return clientRuns / seconds; }  // a second
  double ServerWakes() const { return serverRuns / seconds; }
  double ObjectRate() const { return object / seconds; }
  double ObjectWakes() const { return objectRuns / seconds; }
};

// The value below which `share` of the values lie (0.5: the median), between neighbours.
double Quantile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const double at = share * static_cast<double>(values.size() - 1);
  const size_t low = static_cast<size_t>(at);
  if (low + 1 >= values.size()) return values.back();
  return values[low] + (values[low + 1] - values[low]) * (at - static_cast<double>(low));
}

std::string JsonList(const std::vector<double>& values) {
  std::string text;
  char one[32];
  for (double v : values) {
    std::snprintf(one, sizeof one, "%.4f", v);
    text += (text.empty() ? "" : ", ") + std::string(one);
  }
  return "[" + text + "]";
}

// Pumps messages, as an application's idle UI thread does, for `ms`.
void IdleFor(ControlObject* co, DWORD ms) {
  if (co) {
    co->sink().WaitUntil([](const std::vector<SinkEvent>&) { return false; }, ms);
    return;
  }
  const ULONGLONG deadline = GetTickCount64() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

void PrintIdle(const char* measure, const Window& w) {
  std::printf(
      "{\"measure\": \"%s\", \"seconds\": %.1f, \"client_cpu_s\": %.3f, \"server_cpu_s\": %.3f, "
      "\"core_percent\": %.4f, \"client_wakeups_per_s\": %.2f, \"server_wakeups_per_s\": %.2f}\n",
      measure, w.seconds, w.client, w.server, 100.0 * w.Rate(), w.ClientWakes(), w.ServerWakes());
  std::fflush(stdout);
}

long WireCount(escpos::sim::SimControl& sim) { return std::atol(sim.Value("get count").c_str()); }

// CPU and wire of a block of calls.
struct Block {
  Window window;
  long calls = 0;
  double wireBytes = 0;
};

// `calls` writes of `bytes` bytes straight through the serial line (its pacing and its writes,
// as the port makes them), no service object.
bool LineBlock(const char* port, escpos::sim::SimControl& sim, size_t bytes, int calls,
               Block* block) {
  SerialLine line;
  PortAddress address;
  address.name = port;
  address.baudCode = 10;  // 115200
  if (!line.Open(address)) {
    std::fprintf(stderr, "line_write: %s does not open\n", port);
    return false;
  }
  const std::vector<uint8_t> data(bytes, 'x');
  for (int i = 0; i < 10; ++i) line.Write(data.data(), static_cast<long>(data.size()));
  const long before = WireCount(sim);
  Mark("line_write");
  const Sample a = Take();
  bool ok = true;
  for (int i = 0; i < calls && ok; ++i)
    ok = line.Write(data.data(), static_cast<long>(data.size()));
  const Sample b = Take();
  line.Close();
  block->window.Add(a, b);
  block->calls += calls;
  block->wireBytes += static_cast<double>(WireCount(sim) - before);
  return ok;
}

// `calls` synchronous PrintNormal calls of `text`.
bool PrintBlock(ControlObject& co, escpos::sim::SimControl& sim, const std::string& text, int calls,
                Block* block) {
  const long before = WireCount(sim);
  const Sample a = Take();
  for (int i = 0; i < calls; ++i)
    if (co.CallResultCode("PrintNormal", {DispatchArg::Long(2), DispatchArg::String(text)}) != 0)
      return false;
  const Sample b = Take();
  block->window.Add(a, b);
  block->calls += calls;
  block->wireBytes += static_cast<double>(WireCount(sim) - before);
  return true;
}

// CPU of one call of a block, less `idleRate` (CPU seconds a second) over its time.
double BlockCpuMs(const Block& b, double idleRate) {
  return (b.window.client + b.window.server - idleRate * b.window.seconds) * 1000.0 /
         static_cast<double>(b.calls);
}

// Runs `calls` synchronous PrintNormal calls of `text` and prints the CPU of one call, less the
// idle rate (CPU seconds per wall second) over the same time.
bool MeasurePrint(ControlObject& co, escpos::sim::SimControl& sim, const char* measure,
                  const std::string& text, int calls, double idleRate) {
  const long before = WireCount(sim);
  Mark(measure);
  const Sample a = Take();
  for (int i = 0; i < calls; ++i) {
    const long r =
        co.CallResultCode("PrintNormal", {DispatchArg::Long(2), DispatchArg::String(text)});
    if (r != 0) {
      std::fprintf(stderr, "%s: PrintNormal answered %ld\n", measure, r);
      return false;
    }
  }
  const Sample b = Take();
  const double bytes = static_cast<double>(WireCount(sim) - before) / calls;
  const double wallS = static_cast<double>(b.wallMs - a.wallMs) / 1000.0;
  const double client = (b.client - a.client) / calls;
  const double server = (b.server - a.server) / calls;
  const double idle = idleRate * wallS / calls;
  const double wireMs = bytes * 10.0 * 1000.0 / kBaud;  // 10 bits a byte
  const double cpuMs = (client + server - idle) * 1000.0;
  std::printf(
      "{\"measure\": \"%s\", \"calls\": %d, \"text_bytes\": %zu, \"wire_bytes\": %.1f, "
      "\"wire_ms\": %.3f, \"wall_ms\": %.3f, \"client_ms\": %.3f, \"server_ms\": %.3f, "
      "\"idle_ms\": %.3f, \"cpu_ms\": %.3f, \"cpu_ms_per_kb\": %.3f, \"percent_of_wire\": %.2f}\n",
      measure, calls, text.size(), bytes, wireMs, wallS * 1000.0 / calls, client * 1000.0,
      server * 1000.0, idle * 1000.0, cpuMs, cpuMs * 1024.0 / bytes, 100.0 * cpuMs / wireMs);
  std::fflush(stdout);
  return true;
}

std::string Lines(size_t bytes) {
  std::string text;
  while (text.size() < bytes) {
    std::string line = "Item " + std::to_string(text.size() / 40) + " ";
    line.resize(39, '.');
    text += line + "\n";
  }
  text.resize(bytes);
  return text;
}

// A till receipt: a centred, doubled heading, items, a bold total, and a feed and cut.
std::string Receipt() {
  const std::string esc = "\x1b|";
  std::string r = esc + "cA" + esc + "4C" + "CORNER SHOP\n" + esc + "N";
  for (int i = 1; i <= 7; ++i) {
    std::string item = "Item " + std::to_string(i);
    item.resize(33, ' ');
    r += item + "  " + std::to_string(i) + ".99\n";
  }
  r += esc + "bC" + "TOTAL                              31.93\n" + esc + "N";
  r += esc + "cA" + "Thank you\n" + esc + "100fP";
  return r;
}

// The serial line shows a printer that goes off in its modem lines (CTS): the time from the
// printer's switch to PowerState 2004 and to its StatusUpdate, and back to 2001, under PowerNotify.
// The design: one status pass (500 ms) sees the lines, and the status poll hands the change on
// (20 ms).
constexpr double kPowerReportDesignMs = 500 + 20;

// The tick at which PowerState first reads `value`, looked at every 5 ms while the events are
// pumped; 0 when it did not within `ms`.
ULONGLONG AwaitPowerState(ControlObject& co, long value, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    if (co.GetPropertyNumber(14) == value) return GetTickCount64();
    IdleFor(&co, 5);
  }
  return 0;
}

bool MeasurePowerReports(const std::string& alias, escpos::sim::SimControl& sim) {
  ControlObject co(DeviceClass::POSPrinter);
  if (co.Open(alias).result != kOposSuccess) return false;
  if (co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}) != 0) return false;
  co.SetPropertyNumber(13, 1);  // PowerNotify, before the enabling
  co.SetPropertyNumber(3, 1);
  if (AwaitPowerState(co, 2001, 5000) == 0) return false;
  IdleFor(&co, 2000);
  size_t seen = co.sink().Events().size();
  sim.Do("set power off");
  const ULONGLONG off = GetTickCount64();
  const ULONGLONG property = AwaitPowerState(co, 2004, 20000);
  const ULONGLONG event = bench::AwaitStatus(co, seen, 2004, 20000);
  if (property == 0 || event == 0) return false;
  bench::Figure("serial_power_off_to_power_state", static_cast<double>(property - off),
                kPowerReportDesignMs);
  bench::Figure("serial_power_off_to_2004", static_cast<double>(event - off), kPowerReportDesignMs);
  IdleFor(&co, 1000);
  seen = co.sink().Events().size();
  sim.Do("set power on");
  const ULONGLONG on = GetTickCount64();
  const ULONGLONG back = bench::AwaitStatus(co, seen, 2001, 20000);
  if (back == 0) return false;
  bench::Figure("serial_power_on_to_2001", static_cast<double>(back - on), kPowerReportDesignMs);
  std::fflush(stdout);
  co.CallResultCode("ReleaseDevice");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const DWORD idleSeconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 60;
  const char* port = std::getenv("ESCPOS_SIM_PORT");
  const char* server = std::getenv("ESCPOS_BENCH_SERVER_PID");
  if (!port || idleSeconds == 0) {
    std::fprintf(stderr, "run under scripts/bench-so; idle seconds > 0\n");
    return 2;
  }
  if (server) g_serverPid = server;
  FindOwnLinuxPid();
  if (OwnCpuSeconds() < 0 || (!g_serverPid.empty() && ServerCpuSeconds(g_serverPid) < 0)) {
    std::fprintf(stderr, "cannot read the process times\n");
    return 1;
  }
  ComApartment com;
  if (RegisterDll(ExecutableFolder() + "Serivo.dll") != S_OK) return 1;
  const char* comNumber = std::getenv("ESCPOS_SIM_COM");
  const std::string alias = std::string("CpuBench.") + (comNumber ? comNumber : "");
  DeviceEntryFixture entry("POSPrinter", alias, alias + ".Device");
  entry.Write(
      "RecPrinter.POSPrinter.SO",
      {RegistryValue::Number("Baudrate", 10), RegistryValue::Number("BitLength", 8),
       RegistryValue::Number("HandShake", 0), RegistryValue::Number("Parity", 0),
       RegistryValue::Number("Stop", 1), RegistryValue::Number("XonXoff", 0),
       RegistryValue::Text("Port", port), RegistryValue::Text("DeviceName", "ThermalReceipt")});
  // The idle client, with nothing open, and the same client with the printer claimed and
  // enabled, in turns of 10 s each: the Wine server's background (Wine's services) drifts by
  // more than the claimed printer costs, so each claimed window is compared with the bare window
  // just before it, and the rounds' differences give the figure and its spread. The client's
  // own threads are not part of that background: their CPU and wake-ups are the steady figure.
  const int idleRounds = idleSeconds >= 40 ? static_cast<int>(idleSeconds / 10) : 4;
  const DWORD windowMs = (idleSeconds < 8 ? 2 : idleSeconds / idleRounds) * 1000;
  auto openClaimed = [&](ControlObject& co) {
    if (co.Open(alias).result != kOposSuccess) return false;
    if (co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}) != 0) return false;
    co.SetPropertyNumber(3, 1);  // DeviceEnabled
    co.SetPropertyNumber(4, 0);  // FreezeEvents off
    co.COFreezeEvents(false);
    return co.GetPropertyNumber(6) == 0;  // ResultCode of the enable
  };
  Window bare, claimed;
  std::vector<double> differences, objectRates, objectWakes;
  for (int round = 0; round < idleRounds; ++round) {
    // Threads that ended take their run time with them: the last round's are gone first.
    IdleFor(nullptr, 2000);
    Sample a = Take();
    IdleFor(nullptr, windowMs);
    Sample b = Take();
    Window bareRound;
    bareRound.Add(a, b);
    bare.Add(a, b);
    ControlObject co(DeviceClass::POSPrinter);
    if (!openClaimed(co)) return 1;
    IdleFor(&co, 3000);
    Mark("claimed_idle");
    a = Take();
    IdleFor(&co, windowMs);
    b = Take();
    Window claimedRound;
    claimedRound.Add(a, b);
    claimed.Add(a, b);
    differences.push_back(100.0 * (claimedRound.Rate() - bareRound.Rate()));
    objectRates.push_back(100.0 * claimedRound.ObjectRate());
    objectWakes.push_back(claimedRound.ObjectWakes());
    co.CallResultCode("ReleaseDevice");
  }
  PrintIdle("client_idle", bare);
  PrintIdle("claimed_idle", claimed);
  const double bareRate = bare.Rate();
  const double idleRate = claimed.Rate();
  std::printf(
      "{\"measure\": \"claimed_idle_above_client\", \"core_percent\": %.4f, "
      "\"median_core_percent\": %.4f, \"quartiles\": [%.4f, %.4f], \"rounds\": %s, "
      "\"round_seconds\": %.0f}\n",
      100.0 * (idleRate - bareRate), Quantile(differences, 0.5), Quantile(differences, 0.25),
      Quantile(differences, 0.75), JsonList(differences).c_str(), windowMs / 1000.0);
  // The service object's threads (none in the bare windows), and the server's wake-ups above
  // the bare client's.
  std::printf(
      "{\"measure\": \"claimed_idle_object_threads\", \"core_percent\": %.4f, "
      "\"median_core_percent\": %.4f, \"quartiles\": [%.4f, %.4f], "
      "\"wakeups_per_s\": %.2f, \"median_wakeups_per_s\": %.2f, \"wakeup_quartiles\": [%.2f, "
      "%.2f], "
      "\"server_wakeups_per_s_above\": %.2f, \"rounds\": %d}\n",
      100.0 * claimed.ObjectRate(), Quantile(objectRates, 0.5), Quantile(objectRates, 0.25),
      Quantile(objectRates, 0.75), claimed.ObjectWakes(), Quantile(objectWakes, 0.5),
      Quantile(objectWakes, 0.25), Quantile(objectWakes, 0.75),
      claimed.ServerWakes() - bare.ServerWakes(), idleRounds);
  std::fflush(stdout);

  // Connected only now: the Wine server watches a connected socket, which would add to the idle
  // figures. The printer takes bytes as fast as they come; the port keeps to the line's speed.
  escpos::sim::SimControl sim;
  if (!sim.Connect()) return 1;
  sim.Do("set baud 0");
  const std::string line = std::string(39, 'x') + "\n";  // 40 characters
  // The serial line alone beside PrintNormal, in turns (the line cannot be opened while the
  // printer is claimed): blocks of the same 73 bytes written straight through the line and of
  // PrintNormal calls that send them, both less the bare client's rate, so that a drift of the
  // background falls into both alike.
  {
    Block lineWrites, prints;
    for (int turn = 0; turn < 4; ++turn) {
      if (!LineBlock(port, sim, 73, 250, &lineWrites)) return 1;
      ControlObject co(DeviceClass::POSPrinter);
      if (!openClaimed(co)) return 1;
      IdleFor(&co, 2000);
      for (int i = 0; i < 10; ++i)
        co.CallResultCode("PrintNormal", {DispatchArg::Long(2), DispatchArg::String(line)});
      if (!PrintBlock(co, sim, line, 250, &prints)) return 1;
      co.CallResultCode("ReleaseDevice");
    }
    const double wire = lineWrites.wireBytes / static_cast<double>(lineWrites.calls);
    const double wireMs = wire * 10.0 * 1000.0 / kBaud;
    const double lineMs = BlockCpuMs(lineWrites, bareRate);
    const double printMs = BlockCpuMs(prints, bareRate);
    std::printf(
        "{\"measure\": \"line_write_73\", \"calls\": %ld, \"wire_bytes\": %.1f, "
        "\"wire_ms\": %.3f, \"cpu_ms\": %.3f, \"percent_of_wire\": %.2f, "
        "\"print_normal_cpu_ms\": %.3f, \"print_normal_wire_bytes\": %.1f}\n",
        lineWrites.calls, wire, wireMs, lineMs, 100.0 * lineMs / wireMs, printMs,
        prints.wireBytes / static_cast<double>(prints.calls));
    std::fflush(stdout);
  }
  if (!MeasurePowerReports(alias, sim)) return 1;
  ControlObject co(DeviceClass::POSPrinter);
  if (!openClaimed(co)) return 1;
  IdleFor(&co, 3000);
  // Warm-up: the first calls load code and settle the port.
  for (int i = 0; i < 20; ++i)
    co.CallResultCode("PrintNormal", {DispatchArg::Long(2), DispatchArg::String(line)});
  bool ok = MeasurePrint(co, sim, "print_normal_40", line, 1000, idleRate) &&
            MeasurePrint(co, sim, "receipt_10_lines", Receipt(), 150, idleRate) &&
            MeasurePrint(co, sim, "text_1kb", Lines(1024), 40, idleRate) &&
            MeasurePrint(co, sim, "text_10kb", Lines(10 * 1024), 6, idleRate) &&
            MeasurePrint(co, sim, "text_100kb", Lines(100 * 1024), 2, idleRate);
  co.CallResultCode("ReleaseDevice");
  return ok ? 0 : 1;
}
