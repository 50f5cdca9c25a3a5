#include "tests/support/library_behaviour.h"

namespace testco {
namespace {

const char* const kSerialRequired[] = {"Baudrate", "BitLength", "HandShake", "Parity",
                                       "Stop",     "XonXoff",   "Port",      "DeviceName",
                                       nullptr};
// The Ethernet library: the printer's address; the TCP port has a default.
const char* const kNetworkRequired[] = {"IP", "DeviceName", nullptr};

// The USB library: its printer is found by its USB identifiers; Port is only a name.
const char* const kUsbRequired[] = {"Port", "DeviceName", nullptr};

const LibraryBehaviour kSerial = {kSerialRequired, 111, 100003, false, false,
                                  "Service Object Version : 1.3.0\n", "Device Name : Thermal\n",
                                  "Device Name : Thermal\n", "OPOS QXJ\n", "OPOS QXJ\n", 0,
                                  "42,48,56,64", true, false, 2};
// 2004 is the power state itself, handed back as the result while the printer is off.
const LibraryBehaviour kNetwork = {kNetworkRequired, 2004, 0, true, true,
                                   "Service Object Version : 1.3\n", "Device Name : ThermalN\n",
                                   "Device Name : Thermal\n", "OPOS QXJ\n", "OPOS QXJ\n", 2,
                                   "42,56", false, true, 1, true};
// A gone USB printer refuses output with 107 before anything else (the rig's outputNeedsPower).
const LibraryBehaviour kUsb = {kUsbRequired, 111, 100003, false, true,
                               "Service Object Version : 1.3\n", "Device Name : Thermal\n",
                               "Device Name : MRV-300\n", "OLE OPOS QXJ\n", "KALDO OPOS QXJ\n", 2,
                               "42,64", false, false, 1};
// The parallel library: the port name is required; a printer that stops taking data is 2002,
// handed back as the result.
const char* const kParallelRequired[] = {"Port", "DeviceName", nullptr};
const LibraryBehaviour kParallel = {kParallelRequired, 2002, 0, false, true,
                                    "Service Object Version : 1.3\n", "Device Name : ThermalP\n",
                                    "Device Name : Thermal\n", "OPOS QXJ\n", "OPOS QXJ\n", 2,
                                    "42,64", false, false, 1, true};

}  // namespace

const LibraryBehaviour& BehaviourOf(const std::string& libraryFile) {
  if (libraryFile == "Netivo.dll") return kNetwork;
  if (libraryFile == "Usbivo.dll") return kUsb;
  if (libraryFile == "Parivo.dll") return kParallel;
  return kSerial;
}

bool RequiresPrinterValue(const LibraryBehaviour& b, const std::string& name) {
  for (const char* const* p = b.requiredPrinterValues; *p != nullptr; ++p)
    if (name == *p) return true;
  return false;
}

}  // namespace testco
