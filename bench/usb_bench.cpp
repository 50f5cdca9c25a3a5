// Benchmark, not a test: what the USB library (Usbivo) costs and how it follows its printer,
// against the simulated printer behind the USB test rig (tests/usb/rig; scripts/bench-usb runs it
// through tests/support/run_sim_e2e.sh). Prints one JSON object a line, each figure beside what
// goes over the wire or the time the library's design gives.
//   usb_bench [idle seconds]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/sim_control.h"
#include "tests/support/control_object.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"
#include "bench/wine_bench_support.h"

using namespace testco;
using bench::AwaitStatus;
using bench::Figure;
using bench::OwnCpuSeconds;

namespace {

// Unplugged: one status cycle (500 ms) notices it, one status poll (200 ms) reports it. Back: the
// reconnection period (500 ms), one status cycle and one poll.
constexpr double kUnplugDesignMs = 500 + 200;
constexpr double kReplugDesignMs = 500 + 500 + 200;
constexpr long kReaderBaud = 1000000;  // the simulator takes baud / 10 bytes a second
constexpr int kCalls = 200;

long Count(escpos::sim::SimControl& sim) {
  return std::strtol(sim.Value("get count").c_str(), nullptr, 10);
}

void Pump(ControlObject& co, DWORD ms) {
  co.sink().WaitUntil([](const std::vector<SinkEvent>&) { return false; }, ms);
}

long DirectIOText(ControlObject& co, const std::string& bytes) {
  long data = static_cast<long>(bytes.size());
  std::string text = bytes;
  return co.CallResultCode("DirectIO", {DispatchArg::Long(110), DispatchArg::LongRef(&data),
                                        DispatchArg::StringRef(&text)});
}

}  // namespace

int main(int argc, char** argv) {
  const DWORD idleSeconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 20;
  if (std::getenv("ESCPOS_SIM_CONTROL") == nullptr || std::getenv("USB_RIG_PATHS") == nullptr) {
    std::fprintf(stderr, "run under scripts/bench-usb\n");
    return 2;
  }
  escpos::sim::SimControl sim;
  if (!sim.Connect()) return 1;
  ComApartment com;
  if (RegisterDll(ExecutableFolder() + "Usbivo.dll") != S_OK) return 1;
  DeviceEntryFixture entry("POSPrinter", "UsbBench", "UsbBench.Device");
  entry.Write("RecPrinter.POSPrinter.SOU",
              {RegistryValue::Text("Port", "USB"), RegistryValue::Number("USBSerialNumber", 12),
               RegistryValue::Text("DeviceName", "ThermalReceipt")});

  ControlObject co(DeviceClass::POSPrinter);
  if (co.Open("UsbBench").result != kOposSuccess) return 1;
  if (co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}) != 0) return 1;
  co.SetPropertyNumber(13, 1);  // PowerNotify
  co.SetPropertyNumber(3, 1);
  if (co.GetPropertyNumber(6) != 0 || AwaitStatus(co, 0, 2001, 5000) == 0) return 1;

  // A claimed, enabled, idle printer: this process's own CPU, and what the library sends the
  // printer meanwhile (status requests, automatic status back switched on again).
  Pump(co, 2000);
  sim.Do("clear");
  const double cpu0 = OwnCpuSeconds();
  const ULONGLONG wall0 = GetTickCount64();
  Pump(co, idleSeconds * 1000);
  const double idleS = static_cast<double>(GetTickCount64() - wall0) / 1000.0;
  std::printf(
      "{\"measure\": \"claimed_idle\", \"core_percent\": %.4f, \"bytes_per_minute\": %.0f}\n",
      100.0 * (OwnCpuSeconds() - cpu0) / idleS, Count(sim) * 60.0 / idleS);

  // CPU per synchronous call: a short receipt line, written at once each time.
  const std::string line = "Item 1 ................ 1.00\n";
  sim.Do("clear");
  double cpu = OwnCpuSeconds();
  ULONGLONG wall = GetTickCount64();
  for (int i = 0; i < kCalls; ++i)
    if (DirectIOText(co, line) != 0) return 1;
  const double callCpuUs = (OwnCpuSeconds() - cpu) * 1e6 / kCalls;
  const double callWallUs = static_cast<double>(GetTickCount64() - wall) * 1000.0 / kCalls;
  sim.Do("wait bytes " + std::to_string(line.size() * kCalls) + " 10000");
  std::printf(
      "{\"measure\": \"sync_line\", \"cpu_us_per_call\": %.0f, \"wall_us_per_call\": %.0f, "
      "\"wire_bytes_per_call\": %.1f}\n",
      callCpuUs, callWallUs, static_cast<double>(Count(sim)) / kCalls);

  // A 64 KB raster (GS v 0, 512 x 1024 dots) to a printer that reads 100,000 bytes a second,
  // through the 1024-byte pieces, until the printer has read the last byte.
  std::string raster = "\x1d\x76\x30";
  raster += std::string("\x00\x40\x00\x00\x04", 5);
  for (int i = 0; i < 65536; ++i) raster += static_cast<char>(0x30 | (i & 0x0F));
  std::string nibbles;
  for (unsigned char b : raster) {
    nibbles += static_cast<char>(0x30 + (b >> 4));
    nibbles += static_cast<char>(0x30 + (b & 0x0F));
  }
  co.SetPropertyNumber(11, 1);  // BinaryConversion: nibbles
  sim.Do("set baud " + std::to_string(kReaderBaud));
  sim.Do("clear");
  cpu = OwnCpuSeconds();
  wall = GetTickCount64();
  if (DirectIOText(co, nibbles) != 0) return 1;
  const double callCpuMs = (OwnCpuSeconds() - cpu) * 1000.0;
  sim.Do("wait bytes " + std::to_string(raster.size()) + " 60000");
  const double rasterMs = static_cast<double>(GetTickCount64() - wall);
  const long received = Count(sim);
  std::printf(
      "{\"measure\": \"raster_64kb\", \"bytes\": %ld, \"ms\": %.0f, \"bytes_per_s\": %.0f, "
      "\"reader_bytes_per_s\": %ld, \"cpu_ms\": %.1f}\n",
      received, rasterMs, received * 1000.0 / rasterMs, kReaderBaud / 10, callCpuMs);
  sim.Do("set baud 0");
  co.SetPropertyNumber(11, 0);

  // Unplugged: the time to StatusUpdate 2004.
  size_t seen = co.sink().Events().size();
  sim.Do("set power off");
  sim.Do("set plug off");
  const ULONGLONG away = GetTickCount64();
  const ULONGLONG off = AwaitStatus(co, seen, 2004, 20000);
  if (off == 0) return 1;
  Figure("unplug_to_2004", static_cast<double>(off - away), kUnplugDesignMs);

  // Plugged in again: the time to StatusUpdate 2001 and to the first print that succeeds.
  Pump(co, 1000);
  seen = co.sink().Events().size();
  sim.Do("set plug on");
  sim.Do("set power on");
  const ULONGLONG back = GetTickCount64();
  const ULONGLONG on = AwaitStatus(co, seen, 2001, 20000);
  if (on == 0) return 1;
  Figure("replug_to_2001", static_cast<double>(on - back), kReplugDesignMs);
  while (DirectIOText(co, "back\n") != 0) {
    if (GetTickCount64() - back > 20000) return 1;
    Sleep(20);
  }
  Figure("replug_to_first_print", static_cast<double>(GetTickCount64() - back), kReplugDesignMs);
  co.CallResultCode("ReleaseDevice");
  return 0;
}
