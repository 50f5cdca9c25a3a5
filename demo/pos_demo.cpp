// The demo: registers the four service-object libraries found beside this program, gives each of
// their service objects an OPOS device entry, and opens each one as an application's control
// object does, printing what it learned on the way. Beside the simulated printer it then puts
// the printer and drawer of the library for the simulated printer's transport to work.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo/serial_walkthrough.h"
#include "sim/sim_control.h"

#include "tests/support/control_object.h"
#include "tests/support/device_settings.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"
#include "tests/support/service_libraries.h"

using namespace testco;
using escpos::sim::SimControl;
using escpos::sim::SimReply;

namespace {

std::string Stem(const char* file) {
  std::string name = file;
  return name.substr(0, name.find('.'));
}

// Opens one device of the library; false when the path to the service object is broken.
bool ShowDevice(const ServiceLibrary& lib, DeviceClass cls) {
  const bool printer = cls == DeviceClass::POSPrinter;
  const std::string alias = (printer ? "DemoPrinter." : "DemoDrawer.") + Stem(lib.file);
  const std::string physical = (printer ? "Demo.POSPrinter." : "Demo.CashDrawer.") + Stem(lib.file);
  const char* progId = printer ? lib.printerProgId : lib.drawerProgId;

  std::printf("  %s \"%s\"\n", DeviceClassName(cls), alias.c_str());
  std::vector<RegistryValue> values = StandardDeviceValues(lib, cls);
  // The serial library's devices sit on the simulated printer's COM port when it runs there,
  // the Ethernet library's on its TCP port when it listens on TCP.
  const char* simPort = std::getenv("ESCPOS_SIM_PORT");
  const char* simTcp = std::getenv("ESCPOS_SIM_TCP");
  const bool tcp = simTcp != nullptr && *simTcp != '\0';
  if (simPort && !tcp && std::string(lib.file) == "Serivo.dll") {
    for (RegistryValue& v : values) {
      if (v.name == "Port") v = RegistryValue::Text("Port", simPort);
    }
  }
  if (simPort && tcp && std::string(lib.file) == "Netivo.dll") {
    const std::string address = simTcp;
    for (RegistryValue& v : values) {
      if (v.name == "IP") v = RegistryValue::Text("IP", address.substr(0, address.rfind(':')));
      if (v.name == "Port")
        v = RegistryValue::Number("Port", static_cast<DWORD>(std::strtoul(simPort, nullptr, 10)));
    }
  }
  if (WriteDeviceKey(DeviceClassName(cls), physical, progId, values) != ERROR_SUCCESS ||
      WriteAlias(DeviceClassName(cls), alias, physical) != ERROR_SUCCESS) {
    std::printf("    could not write the device entry\n");
    return false;
  }

  ControlObject co(cls);
  OpenReport r = co.Open(alias);
  std::printf("    device key        %s%s\n", r.physicalName.c_str(),
              r.viaAlias ? " (through the alias)" : "");
  std::printf("    ProgID            %s\n", r.progId.c_str());
  std::printf("    CLSID             %s\n", r.clsid.empty() ? "(not resolved)" : r.clsid.c_str());
  std::printf("    methods resolved  %u of %u\n", static_cast<unsigned>(r.methodsResolved),
              static_cast<unsigned>(r.methodsTotal));
  for (const std::string& name : r.missing) std::printf("      missing %s\n", name.c_str());
  if (r.openServiceResult != -1) {
    std::printf("    OpenService       %ld\n", r.openServiceResult);
  }
  if (r.step == OpenStep::Opened || r.step == OpenStep::Version) {
    std::printf("    ServiceObjectVersion %ld\n", r.serviceObjectVersion);
  }
  if (co.IsOpen()) {
    std::printf("    DeviceName        %s\n", co.GetPropertyString(1000003).c_str());
    std::printf("    Description       %s\n", co.GetPropertyString(1000004).c_str());
    co.Close();
  }
  std::printf("    result            %ld (%s)\n", r.result, OpenStepName(r.step));
  // Everything up to OpenService belongs to the client's path; OpenService's own answer is the
  // service object's business and is shown, not judged.
  return r.openServiceResult != -1 && r.missing.empty();
}

// What the simulated printer (when the demo runs beside one) has seen and printed.
void ShowSimulatedPrinter() {
  const char* port = std::getenv("ESCPOS_SIM_PORT");
  SimControl sim;
  if (!port || !sim.Connect()) return;
  const char* tcp = std::getenv("ESCPOS_SIM_TCP");
  std::printf("simulated printer on %s: %s\n", tcp && *tcp ? tcp : port,
              sim.Value("get state").c_str());
  std::printf("  bytes received    %s\n", sim.Value("get count").c_str());
  SimReply printed = sim.Send("get printed");
  for (const std::string& line : printed.data) std::printf("  | %s\n", line.c_str());
}

}  // namespace

int main() {
  ComApartment com;
  if (FAILED(com.hr())) {
    std::printf("CoInitialize failed: 0x%08lX\n", static_cast<unsigned long>(com.hr()));
    return 1;
  }
  const std::string folder = ExecutableFolder();
  int broken = 0;
  for (const ServiceLibrary& lib : kServiceLibraries) {
    HRESULT hr = RegisterDll(folder + lib.file);
    std::printf("%s: DllRegisterServer 0x%08lX\n", lib.file, static_cast<unsigned long>(hr));
    if (FAILED(hr)) {
      ++broken;
      continue;
    }
    for (DeviceClass cls : {DeviceClass::POSPrinter, DeviceClass::CashDrawer}) {
      if (!ShowDevice(lib, cls)) ++broken;
    }
  }
  std::printf("%s\n", broken ? "some service objects could not be reached"
                             : "every service object was reached");
  const bool walked = demo::RunSerialWalkthrough();
  ShowSimulatedPrinter();
  std::fflush(stdout);
  return broken || !walked ? 1 : 0;
}
