// Benchmark, not a test: how the Ethernet library (Netivo) follows a printer that vanishes and
// returns, how fast a large raster reaches a printer that reads at a set rate, and what a
// claimed idle printer costs. Runs under Wine inside the private network namespace of
// tests/network/run-in-netns.sh (scripts/bench-net), where the printer's address can be taken
// away. Prints one JSON object a line, each figure beside the time the library's design gives.
//   network_bench [idle seconds]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/sim_control.h"
#include "tests/network/netns_actions.h"
#include "tests/support/control_object.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"
#include "bench/wine_bench_support.h"

using namespace testco;
using bench::AwaitStatus;
using bench::Figure;
using bench::OwnCpuSeconds;

namespace {

// The detection time of echo supervision (a 6 s wait, a 2 s reply timeout, 1.5 s, 2 s), the
// reconnection period plus one connect and one status pass, and the reader's rate.
constexpr double kDetectDesignMs = 11500;
constexpr double kReturnDesignMs = 3000 + 1000 + 200;
constexpr long kReaderBaud = 1000000;  // the simulator takes baud / 10 bytes a second
constexpr int kRasterPictures = 8, kRasterRows = 400, kRasterWidth = 512;

// A black 1-bit BMP, `width` x `height`, bottom row first.
std::vector<uint8_t> BlackBmp(int width, int height) {
  const uint32_t stride = ((static_cast<uint32_t>(width) + 31) / 32) * 4;
  const uint32_t pixels = 14 + 40 + 8, size = pixels + stride * static_cast<uint32_t>(height);
  std::vector<uint8_t> b(size, 0);
  auto put = [&b](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, size, 4);
  put(10, pixels, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 1, 2);
  put(46, 2, 4);
  put(58, 0xFFFFFF, 4);  // palette: 0 black, 1 white; the pixels are all 0
  return b;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const DWORD idleSeconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 20;
  const char* tcp = std::getenv("ESCPOS_SIM_TCP");
  if (tcp == nullptr || std::getenv("NETNS_ACTIONS") == nullptr) {
    std::fprintf(stderr, "run under scripts/bench-net\n");
    return 2;
  }
  const std::string address = tcp;
  escpos::sim::SimControl sim;
  if (!sim.Connect()) return 1;
  ComApartment com;
  if (RegisterDll(ExecutableFolder() + "Netivo.dll") != S_OK) return 1;
  DeviceEntryFixture entry("POSPrinter", "NetBench", "NetBench.Device");
  entry.Write("RecPrinter.POSPrinter.SON",
              {RegistryValue::Text("IP", address.substr(0, address.rfind(':'))),
               RegistryValue::Number(
                   "Port", static_cast<DWORD>(std::strtoul(
                               address.substr(address.rfind(':') + 1).c_str(), nullptr, 10))),
               RegistryValue::Text("DeviceName", "ThermalReceipt")});
  // A small receive window, so that the reader's rate, not the socket buffers, sets the pace.
  sim.Do("set window 16384");

  ControlObject co(DeviceClass::POSPrinter);
  if (co.Open("NetBench").result != kOposSuccess) return 1;
  if (co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}) != 0) return 1;
  co.SetPropertyNumber(3, 1);
  if (co.GetPropertyNumber(6) != 0 || AwaitStatus(co, 0, 2001, 5000) == 0) return 1;

  // A claimed, enabled, idle printer: this process's own CPU, with echo supervision running.
  co.sink().WaitUntil([](const std::vector<SinkEvent>&) { return false; }, 2000);
  const double cpu0 = OwnCpuSeconds();
  const ULONGLONG wall0 = GetTickCount64();
  co.sink().WaitUntil([](const std::vector<SinkEvent>&) { return false; }, idleSeconds * 1000);
  const double idleCore =
      100.0 * (OwnCpuSeconds() - cpu0) / (static_cast<double>(GetTickCount64() - wall0) / 1000.0);
  std::printf("{\"measure\": \"claimed_idle_client\", \"core_percent\": %.4f}\n", idleCore);

  // 200 KB of raster (8 pictures of 512 x 400 dots) to a printer that reads 100,000 bytes a
  // second, until the printer has read the last byte.
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  const std::string bmp = std::string(tmp) + "network_bench.bmp";
  if (!WriteFileBytes(bmp, BlackBmp(kRasterWidth, kRasterRows))) return 1;
  co.SetPropertyNumber(8015, 1);  // RecLetterQuality: the picture goes as raster
  sim.Do("set baud " + std::to_string(kReaderBaud));
  sim.Do("clear");
  const std::string before = sim.Value("get connections");
  const ULONGLONG rasterStart = GetTickCount64();
  for (int i = 0; i < kRasterPictures; ++i) {
    const long r =
        co.CallResultCode("PrintBitmap", {DispatchArg::Long(2), DispatchArg::String(bmp),
                                          DispatchArg::Long(-11), DispatchArg::Long(-2)});
    if (r != 0) {
      std::fprintf(stderr, "PrintBitmap answered %ld\n", r);
      return 1;
    }
  }
  const long raster = kRasterPictures * kRasterRows * (kRasterWidth / 8);
  sim.Do("wait bytes " + std::to_string(raster) + " 60000");
  const double rasterMs = static_cast<double>(GetTickCount64() - rasterStart);
  const long received = std::strtol(sim.Value("get count").c_str(), nullptr, 10);
  std::printf(
      "{\"measure\": \"raster_200kb\", \"bytes\": %ld, \"ms\": %.0f, \"bytes_per_s\": %.0f, "
      "\"reader_bytes_per_s\": %ld, \"reconnected\": %s}\n",
      received, rasterMs, received * 1000.0 / rasterMs, kReaderBaud / 10,
      sim.Value("get connections") == before ? "false" : "true");
  DeleteFileA(bmp.c_str());
  sim.Do("set baud 0");

  // The printer's address goes: the time to StatusUpdate 2004.
  size_t seen = co.sink().Events().size();
  if (!netns::Do("printer-away")) return 1;
  const ULONGLONG away = GetTickCount64();
  const ULONGLONG off = AwaitStatus(co, seen, 2004, 40000);
  if (off == 0) return 1;
  Figure("vanish_to_2004", static_cast<double>(off - away), kDetectDesignMs);

  // It comes back (and forgets the connection it had, which nothing could close meanwhile): the
  // time to StatusUpdate 2001 and to the first print that succeeds.
  seen = co.sink().Events().size();
  if (!netns::Do("printer-back")) return 1;
  sim.Send("drop rst");
  const ULONGLONG back = GetTickCount64();
  const ULONGLONG on = AwaitStatus(co, seen, 2001, 40000);
  if (on == 0) return 1;
  Figure("return_to_2001", static_cast<double>(on - back), kReturnDesignMs);
  while (co.CallResultCode("PrintNormal", {DispatchArg::Long(2), DispatchArg::String("back\n")}) !=
         0) {
    if (GetTickCount64() - back > 40000) return 1;
    Sleep(50);
  }
  Figure("return_to_first_print", static_cast<double>(GetTickCount64() - back), kReturnDesignMs);
  co.CallResultCode("ReleaseDevice");
  return 0;
}
