#include "demo/serial_walkthrough.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_steps.h"
#include "demo/receipt_walkthrough.h"
#include "sim/sim_control.h"

#include "tests/support/control_object.h"
#include "tests/support/opos_registry.h"

using namespace testco;
using escpos::sim::SimControl;

namespace demo {
namespace {

// Property indices an application reads by number.
enum : long {
  kClaimed = 1,
  kDeviceEnabled = 3,
  kResultCode = 6,
  kState = 9,
  kPowerState = 14,
  kDrawerOpened = 1001,
  kCoverOpen = 8003,
  kRecEmpty = 8014,
  kRecLineChars = 8016,
  kRecLineWidth = 8020,
  kRecNearEnd = 8021,
  kErrorLevel = 8035,
  kCheckHealthText = 1000001,
  kDeviceDescription = 1000002,
  kDeviceName = 1000003,
  kServiceObjectDescription = 1000004,
  kErrorString = 1008005,
};

constexpr DWORD kEventWaitMs = 5000;  // no single wait of the demo may hang it longer
constexpr char kPrinterAlias[] = "DemoReceipt";
constexpr char kPrinterKey[] = "Demo.Serial.Printer";
constexpr char kDrawerAlias[] = "DemoTill";
constexpr char kDrawerKey[] = "Demo.Serial.Drawer";

// The libraries the walkthrough can drive, by the transport the simulated printer is on:
// ESCPOS_DEMO_TRANSPORT names it ("usb": the USB test rig presents the printer with the serial
// tag 12); without it the simulator's own variables tell TCP (ESCPOS_SIM_TCP, "HOST:PORT"), an
// LPT port (ESCPOS_SIM_LPT) or a COM port.
enum class Entry { Serial, Ethernet, Usb, Parallel };

struct Library {
  const char* transport;
  const char* file;
  const char* kind;
  const char* printerProgId;
  const char* drawerProgId;
  Entry entry;  // which values lead the device entry to the printer
};

constexpr Library kLibraries[] = {
    {"com", "Serivo.dll", "serial", "RecPrinter.POSPrinter.SO", "Standard.CashDrawer.SO",
     Entry::Serial},
    {"tcp", "Netivo.dll", "Ethernet", "RecPrinter.POSPrinter.SON", "Standard.CashDrawer.SON",
     Entry::Ethernet},
    {"usb", "Usbivo.dll (through the USB test rig)", "USB", "RecPrinter.POSPrinter.SOU",
     "Standard.CashDrawer.SOU", Entry::Usb},
    {"lpt", "Parivo.dll", "parallel", "RecPrinter.POSPrinter.SOP", "Standard.CashDrawer.SOP",
     Entry::Parallel},
};

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

const Library& ChosenLibrary() {
  std::string transport = EnvSet("ESCPOS_DEMO_TRANSPORT") ? std::getenv("ESCPOS_DEMO_TRANSPORT")
                          : EnvSet("ESCPOS_SIM_TCP")      ? "tcp"
                          : EnvSet("ESCPOS_SIM_LPT")      ? "lpt"
                                                          : "com";
  for (const Library& lib : kLibraries)
    if (transport == lib.transport) return lib;
  return kLibraries[0];
}

// The Ethernet library's printer address: the host of ESCPOS_SIM_TCP.
std::string TcpHost() {
  const std::string address = EnvSet("ESCPOS_SIM_TCP") ? std::getenv("ESCPOS_SIM_TCP") : "";
  return address.substr(0, address.rfind(':'));
}

// Where the simulated printer is. Serial: 115200 baud, 8 bits, no parity, one stop bit on the
// COM port. Ethernet: its address (IP) and TCP port (Port, a number). USB: its serial number.
// Parallel: the LPT port by its device path (the simulator's port numbers, 20 up, are device
// names only there).
std::vector<RegistryValue> LineValues(const std::string& port, const char* deviceName) {
  switch (ChosenLibrary().entry) {
    case Entry::Ethernet:
      return {RegistryValue::Text("IP", TcpHost()),
              RegistryValue::Number("Port",
                                    static_cast<DWORD>(std::strtoul(port.c_str(), nullptr, 10))),
              RegistryValue::Text("DeviceName", deviceName)};
    case Entry::Usb:
      return {RegistryValue::Text("Port", "USB"), RegistryValue::Number("USBSerialNumber", 12),
              RegistryValue::Text("DeviceName", deviceName)};
    case Entry::Parallel:
      return {RegistryValue::Text("Port", "\\\\.\\" + port),
              RegistryValue::Text("DeviceName", deviceName)};
    case Entry::Serial: break;
  }
  return {RegistryValue::Number("Baudrate", 10), RegistryValue::Number("BitLength", 8),
          RegistryValue::Number("HandShake", 0), RegistryValue::Number("Parity", 0),
          RegistryValue::Number("Stop", 1),      RegistryValue::Number("XonXoff", 0),
          RegistryValue::Text("Port", port),     RegistryValue::Text("DeviceName", deviceName)};
}

// "COM20", "LPT20", "USB", or "TCP 127.0.0.1:40123".
std::string PlaceName(const std::string& port) {
  return ChosenLibrary().entry == Entry::Ethernet ? "TCP " + TcpHost() + ":" + port : port;
}

const char* StateName(long state) {
  switch (state) {
    case 1: return "closed";
    case 2: return "idle";
    case 3: return "busy";
    case 4: return "error";
    default: return "?";
  }
}

const char* PowerName(long power) {
  switch (power) {
    case 2000: return "unknown";
    case 2001: return "online";
    case 2002: return "off";
    case 2003: return "offline";
    case 2004: return "off/offline";
    default: return "?";
  }
}

const char* PrinterStatusName(long value) {
  switch (value) {
    case 11: return "cover open";
    case 12: return "cover closed";
    case 24: return "receipt paper empty";
    case 25: return "receipt paper near end";
    case 26: return "receipt paper ok";
    case 2001: return "power online";
    case 2002: return "power off";
    case 2003: return "power offline";
    case 2004: return "power off/offline";
    default: return "?";
  }
}

const char* DrawerStatusName(long value) {
  switch (value) {
    case 0: return "drawer closed";
    case 1: return "drawer open";
    default: return "?";
  }
}

std::vector<long> StatusValues(const std::vector<SinkEvent>& events) {
  std::vector<long> out;
  for (const SinkEvent& e : events)
    if (e.kind == SinkEventKind::StatusUpdate) out.push_back(e.value);
  return out;
}

// Pumps the application's messages until a StatusUpdate with `value` arrived after the first
// `after` of them.
bool WaitForStatus(ControlObject& co, size_t after, long value) {
  return co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& events) {
        const std::vector<long> seen = StatusValues(events);
        for (size_t i = after; i < seen.size(); ++i)
          if (seen[i] == value) return true;
        return false;
      },
      kEventWaitMs);
}

// Prints the StatusUpdate events from the `from`-th on; returns how many there are in all.
size_t ShowStatus(ControlObject& co, size_t from, const char* (*name)(long)) {
  const std::vector<long> seen = StatusValues(co.sink().Events());
  for (size_t i = from; i < seen.size(); ++i)
    std::printf("      StatusUpdate %-5ld %s\n", seen[i], name(seen[i]));
  return seen.size();
}

bool Simulate(SimControl& sim, const char* line) {
  const bool ok = sim.Do(line);
  std::printf("    simulator: %s%s\n", line, ok ? "" : "  (refused)");
  return ok;
}

bool WritePrinterEntry(const std::string& port) {
  std::vector<RegistryValue> values = LineValues(port, "ThermalReceipt");
  // The cash drawer service object opens the drawer after the receipt, not the cut.
  values.push_back(RegistryValue::Number("DrawerOpen", 0));
  return WriteDeviceKey("POSPrinter", kPrinterKey, ChosenLibrary().printerProgId, values) ==
             ERROR_SUCCESS &&
         WriteAlias("POSPrinter", kPrinterAlias, kPrinterKey) == ERROR_SUCCESS;
}

bool WriteDrawerEntry(const std::string& port) {
  std::vector<RegistryValue> values = LineValues(port, "StandardDrawer");
  // Wired as the simulated drawer is: pin 2, a 100 ms pulse with 200 ms off.
  values.push_back(RegistryValue::Number("ConnectorPinNo", 2));
  values.push_back(RegistryValue::Number("PulseOnTime", 100));
  values.push_back(RegistryValue::Number("PulseOffTime", 200));
  values.push_back(RegistryValue::Number("DrawerClose", 1024));
  values.push_back(RegistryValue::Number("OpenLevel", 1));
  return WriteDeviceKey("CashDrawer", kDrawerKey, ChosenLibrary().drawerProgId, values) ==
             ERROR_SUCCESS &&
         WriteAlias("CashDrawer", kDrawerAlias, kDrawerKey) == ERROR_SUCCESS;
}

bool RunPrinter(SimControl& sim, const std::string& port) {
  std::printf("  POSPrinter \"%s\" on %s\n", kPrinterAlias, PlaceName(port).c_str());
  if (!WritePrinterEntry(port)) {
    std::printf("    could not write the device entry\n");
    return false;
  }
  ControlObject co(DeviceClass::POSPrinter);
  const OpenReport r = co.Open(kPrinterAlias);
  if (!Step("Open", r.result)) return false;
  bool good =
      Step("ClaimDevice(3000)", co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  co.SetPropertyNumber(kDeviceEnabled, 1);
  good = Step("DeviceEnabled = 1", co.GetPropertyNumber(kResultCode)) && good;
  // The first report of a ready printer: online, then the paper.
  if (!WaitForStatus(co, 0, 26)) {
    std::printf("    no report of the printer's state came\n");
    good = false;
  }
  size_t shown = ShowStatus(co, 0, PrinterStatusName);

  std::printf("    DeviceName             %s\n", co.GetPropertyString(kDeviceName).c_str());
  std::printf("    DeviceDescription      %s\n", co.GetPropertyString(kDeviceDescription).c_str());
  std::printf("    ServiceObjectDescr.    %s\n",
              co.GetPropertyString(kServiceObjectDescription).c_str());
  std::printf("    CheckHealthText        \"%s\"\n",
              co.GetPropertyString(kCheckHealthText).c_str());
  std::printf("    Claimed/DeviceEnabled  %ld/%ld\n", co.GetPropertyNumber(kClaimed),
              co.GetPropertyNumber(kDeviceEnabled));
  std::printf("    State                  %s\n", StateName(co.GetPropertyNumber(kState)));
  std::printf("    PowerState             %s\n", PowerName(co.GetPropertyNumber(kPowerState)));
  std::printf("    RecLineChars/Width     %ld/%ld\n", co.GetPropertyNumber(kRecLineChars),
              co.GetPropertyNumber(kRecLineWidth));
  std::printf("    CoverOpen/RecEmpty/RecNearEnd %ld/%ld/%ld\n", co.GetPropertyNumber(kCoverOpen),
              co.GetPropertyNumber(kRecEmpty), co.GetPropertyNumber(kRecNearEnd));

  struct CoverStep {
    const char* command;
    long status;
  };
  for (const CoverStep& s : {CoverStep{"set cover open", 11}, CoverStep{"set cover closed", 12}}) {
    good = Simulate(sim, s.command) && good;
    if (!WaitForStatus(co, shown, s.status)) {
      std::printf("      no StatusUpdate %ld came\n", s.status);
      good = false;
    }
    shown = ShowStatus(co, shown, PrinterStatusName);
    std::printf("      CoverOpen %ld, ErrorLevel %ld, ErrorString \"%s\"\n",
                co.GetPropertyNumber(kCoverOpen), co.GetPropertyNumber(kErrorLevel),
                co.GetPropertyString(kErrorString).c_str());
  }

  good = PrintReceipt(co, sim) && good;

  good = Step("ReleaseDevice", co.CallResultCode("ReleaseDevice")) && good;
  good = Step("Close", co.Close()) && good;
  return good;
}

// The beeps the drawer made, one "<Hz> <ms>" a line, from the file OPOS_BEEP_RECORD names.
std::vector<std::string> Beeps(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool WaitFor(const std::function<bool()>& done) {
  const ULONGLONG deadline = GetTickCount64() + kEventWaitMs;
  while (!done()) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(20);
  }
  return true;
}

bool RunDrawer(SimControl& sim, const std::string& port) {
  std::printf("  CashDrawer \"%s\" on %s\n", kDrawerAlias, PlaceName(port).c_str());
  if (!WriteDrawerEntry(port)) {
    std::printf("    could not write the device entry\n");
    return false;
  }
  // The beeps go to a file instead of the speaker, so the demo can show them.
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  const std::string beepFile = std::string(tmp) + "pos_demo_beeps.txt";
  DeleteFileA(beepFile.c_str());
  SetEnvironmentVariableA("OPOS_BEEP_RECORD", beepFile.c_str());

  sim.Do("set drawer closed");
  sim.Do("clear");
  ControlObject co(DeviceClass::CashDrawer);
  const OpenReport r = co.Open(kDrawerAlias);
  if (!Step("Open", r.result)) return false;
  bool good =
      Step("ClaimDevice(3000)", co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  co.SetPropertyNumber(kDeviceEnabled, 1);
  good = Step("DeviceEnabled = 1", co.GetPropertyNumber(kResultCode)) && good;
  // The drawer holds its events back for a second after the enabling unless a method is called
  // in that second; waiting here lets its first report through.
  if (!WaitForStatus(co, 0, 0)) {
    std::printf("      no report of the drawer's state came\n");
    good = false;
  }
  size_t shown = ShowStatus(co, 0, DrawerStatusName);
  std::printf("    DeviceName             %s\n", co.GetPropertyString(kDeviceName).c_str());
  std::printf("    DrawerOpened           %ld\n", co.GetPropertyNumber(kDrawerOpened));

  good = Step("OpenDrawer", co.CallResultCode("OpenDrawer")) && good;
  const std::vector<std::string> kicks = sim.Send("kicks").data;
  if (kicks.empty()) {
    std::printf("    simulator: no kick recorded\n");
    good = false;
  }
  for (const std::string& k : kicks) std::printf("    simulator: kick %s\n", k.c_str());
  std::printf("    simulator: drawer %s\n", sim.Value("get drawer").c_str());
  const long opened = co.GetPropertyNumber(kDrawerOpened);
  std::printf("    DrawerOpened           %ld\n", opened);
  good = opened == 1 && good;
  if (!WaitForStatus(co, shown, 1)) {
    std::printf("      no StatusUpdate 1 came\n");
    good = false;
  }
  shown = ShowStatus(co, shown, DrawerStatusName);

  // A till waits for the drawer on a worker thread; it beeps once the beep timeout passed, until
  // the cashier closes the drawer (here: the simulator, once a beep was heard).
  long waitResult = -1;
  const HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread waiter([&] {
    waitResult =
        co.CallResultCode("WaitForDrawerClose", {DispatchArg::Long(200), DispatchArg::Long(2000),
                                                 DispatchArg::Long(30), DispatchArg::Long(100)});
    SetEvent(finished);
  });
  std::printf("    WaitForDrawerClose(200 ms, 2000 Hz, 30 ms, 100 ms) started\n");
  if (!WaitFor([&] { return !Beeps(beepFile).empty(); })) {
    std::printf("      no beep came\n");
    good = false;
  }
  good = Simulate(sim, "set drawer closed") && good;
  const bool ended = WaitForSingleObject(finished, kEventWaitMs) == WAIT_OBJECT_0;
  if (!ended) {
    // Releasing ends the wait, so the thread can be joined.
    std::printf("      WaitForDrawerClose did not end with the drawer closed\n");
    co.CallResultCode("ReleaseDevice");
    good = false;
  }
  waiter.join();
  CloseHandle(finished);
  const std::vector<std::string> beeps = Beeps(beepFile);
  std::printf("    WaitForDrawerClose     %ld, after %u beep(s) of \"%s\"\n", waitResult,
              static_cast<unsigned>(beeps.size()), beeps.empty() ? "" : beeps[0].c_str());
  good = ended && waitResult == 0 && good;
  if (!WaitForStatus(co, shown, 0)) {
    std::printf("      no StatusUpdate 0 came\n");
    good = false;
  }
  ShowStatus(co, shown, DrawerStatusName);
  std::printf("    DrawerOpened           %ld\n", co.GetPropertyNumber(kDrawerOpened));

  good = Step("ReleaseDevice", co.CallResultCode("ReleaseDevice")) && good;
  good = Step("Close", co.Close()) && good;
  SetEnvironmentVariableA("OPOS_BEEP_RECORD", nullptr);
  DeleteFileA(beepFile.c_str());
  return good;
}

}  // namespace

bool RunSerialWalkthrough() {
  const char* port = std::getenv("ESCPOS_SIM_PORT");
  SimControl sim;
  if (!port || !sim.Connect()) return true;
  const Library& lib = ChosenLibrary();
  std::printf("%s against the simulated printer\n", lib.file);
  sim.Do("set cover closed");
  sim.Do("set paper ok");
  // The USB library finds its printer by its USB identifiers; Port is only a name.
  const std::string where = lib.entry == Entry::Usb ? "USB" : port;
  const bool printer = RunPrinter(sim, where);
  const bool drawer = RunDrawer(sim, where);
  RemoveAlias("POSPrinter", kPrinterAlias);
  RemoveDeviceKey("POSPrinter", kPrinterKey);
  RemoveAlias("CashDrawer", kDrawerAlias);
  RemoveDeviceKey("CashDrawer", kDrawerKey);
  const char* kind = lib.kind;
  std::printf("the %s printer and drawer %s\n", kind,
              printer && drawer ? "worked" : "did not work as expected");
  return printer && drawer;
}

}  // namespace demo
