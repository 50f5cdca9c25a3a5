// Benchmark, not a test: the service object's own time per receipt line beside the time the
// line's bytes need on a 115200-baud line. A 40-character PrintNormal, synchronously (the call
// returns once the bytes are written) and asynchronously (the call only queues; the writer's time
// per job is measured up to the last OutputComplete).
//   output_bench [jobs]      (under tests/support/run_sim_e2e.sh, which starts the printer)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/sim_control.h"
#include "tests/support/control_object.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"

using namespace testco;

namespace {

double Ms(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

long Print(ControlObject& co, const std::string& line) {
  return co.CallResultCode("PrintNormal", {DispatchArg::Long(2), DispatchArg::String(line)});
}

}  // namespace

int main(int argc, char** argv) {
  const int jobs = argc > 1 ? std::atoi(argv[1]) : 500;
  const char* port = std::getenv("ESCPOS_SIM_PORT");
  if (!port || jobs <= 0) {
    std::fprintf(stderr, "run under tests/support/run_sim_e2e.sh; jobs > 0\n");
    return 2;
  }
  ComApartment com;
  if (RegisterDll(ExecutableFolder() + "Serivo.dll") != S_OK) return 1;
  const std::string alias = std::string("OutputBench.") + (std::getenv("ESCPOS_SIM_COM") ? std::getenv("ESCPOS_SIM_COM") : "");
  DeviceEntryFixture entry("POSPrinter", alias, alias + ".Device");
  entry.Write("RecPrinter.POSPrinter.SO",
              {RegistryValue::Number("Baudrate", 10), RegistryValue::Number("BitLength", 8),
               RegistryValue::Number("HandShake", 0), RegistryValue::Number("Parity", 0),
               RegistryValue::Number("Stop", 1), RegistryValue::Number("XonXoff", 0),
               RegistryValue::Text("Port", port), RegistryValue::Text("DeviceName", "ThermalReceipt")});
  escpos::sim::SimControl sim;
  if (!sim.Connect()) return 1;
  sim.Do("set baud 0");  // the printer takes bytes as fast as they come: only our own time counts

  ControlObject co(DeviceClass::POSPrinter);
  if (co.Open(alias).result != kOposSuccess) return 1;
  if (co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}) != 0) return 1;
  co.SetPropertyNumber(3, 1);
  co.SetPropertyNumber(4, 0);  // both event gates open at once
  co.COFreezeEvents(false);
  const std::string line = std::string(39, 'x') + "\n";  // 40 bytes

  const long before = std::atol(sim.Value("get count").c_str());
  LARGE_INTEGER t0 = Now();
  for (int i = 0; i < jobs; ++i)
    if (Print(co, line) != 0) return 1;
  const double syncMs = Ms(t0, Now()) / jobs;
  // What one job put on the wire (PrintNormal sends its font and spacing commands too; a few
  // status requests of the port are counted with it).
  const double bytesPerJob =
      static_cast<double>(std::atol(sim.Value("get count").c_str()) - before) / jobs;

  co.SetPropertyNumber(8001, 1);
  const long lastId = co.GetPropertyNumber(5) + jobs;
  t0 = Now();
  for (int i = 0; i < jobs; ++i)
    if (Print(co, line) != 0) return 1;
  const double queueMs = Ms(t0, Now()) / jobs;
  co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& e) {
        for (auto it = e.rbegin(); it != e.rend(); ++it)
          if (it->kind == SinkEventKind::OutputComplete) return it->value == lastId;
        return false;
      },
      120000);
  const double asyncMs = Ms(t0, Now()) / jobs;
  co.CallResultCode("ReleaseDevice");

  const double wireMs = bytesPerJob * 10 * 1000.0 / 115200.0;  // 10 bits a byte
  std::printf("jobs %d: PrintNormal of 40 characters (39 and a line feed)\n", jobs);
  std::printf("bytes on the wire:        %.1f per job\n", bytesPerJob);
  std::printf("wire time at 115200 baud: %.3f ms per job\n", wireMs);
  std::printf("synchronous call:         %.3f ms per job (the port paces its writes to the line)\n",
              syncMs);
  std::printf("call minus wire time:     %.3f ms per job (0 or below: the call costs no more than the wire)\n", syncMs - wireMs);
  std::printf("asynchronous queueing:    %.3f ms per job\n", queueMs);
  std::printf("asynchronous to complete: %.3f ms per job (with OutputComplete delivery)\n", asyncMs);
  return 0;
}
