#include "tests/support/service_libraries.h"

namespace testco {
namespace {

const char* const kSerialRequired[] = {"Baudrate", "BitLength", "HandShake",  "Parity", "Stop",
                                       "XonXoff",  "Port",      "DeviceName", nullptr};
// The Ethernet library: the printer's address; the TCP port has a default.
const char* const kNetworkRequired[] = {"IP", "DeviceName", nullptr};

// The USB library: its printer is found by its USB identifiers; Port is only a name.
const char* const kUsbRequired[] = {"Port", "DeviceName", nullptr};

constexpr LibraryBehaviour kSerial = {kSerialRequired,
                                      111,
                                      100003,
                                      false,
                                      false,
                                      "Service Object Version : 1.3.0\n",
                                      "Device Name : Thermal\n",
                                      "Device Name : Thermal\n",
                                      "OPOS QXJ\n",
                                      "OPOS QXJ\n",
                                      0,
                                      "42,48,56,64",
                                      true,
                                      false,
                                      2};
// 2004 is the power state itself, handed back as the result while the printer is off. Its
// drawer alone asks no sensor before the pulse and beeps for no drawer it takes as open.
constexpr LibraryBehaviour kNetwork = {kNetworkRequired,
                                       2004,
                                       0,
                                       true,
                                       true,
                                       "Service Object Version : 1.3\n",
                                       "Device Name : ThermalN\n",
                                       "Device Name : Thermal\n",
                                       "OPOS QXJ\n",
                                       "OPOS QXJ\n",
                                       2,
                                       "42,56",
                                       false,
                                       true,
                                       1,
                                       true,
                                       false,
                                       1,
                                       false,
                                       false,
                                       true,
                                       true,
                                       true,
                                       true};
// A gone USB printer refuses output with 107 before anything else (the rig's outputNeedsPower).
// The drawer's sensor poll goes on while it is disabled (also the Ethernet and parallel ones).
constexpr LibraryBehaviour kUsb = {kUsbRequired,
                                   111,
                                   100003,
                                   false,
                                   true,
                                   "Service Object Version : 1.3\n",
                                   "Device Name : Thermal\n",
                                   "Device Name : MRV-300\n",
                                   "OLE OPOS QXJ\n",
                                   "KALDO OPOS QXJ\n",
                                   2,
                                   "42,64",
                                   false,
                                   false,
                                   1,
                                   false,
                                   false,
                                   1,
                                   true,
                                   false,
                                   false,
                                   true,
                                   true,
                                   true};
// The parallel library: the port name is required; a printer that stops taking data is 2002,
// handed back as the result; idle NUL probes; PowerNotify 0 after opening; OpenDrawer goes by
// the state it knows; a failed Start shows a message box.
const char* const kParallelRequired[] = {"Port", "DeviceName", nullptr};
constexpr LibraryBehaviour kParallel = {kParallelRequired,
                                        2002,
                                        0,
                                        false,
                                        true,
                                        "Service Object Version : 1.3\n",
                                        "Device Name : ThermalP\n",
                                        "Device Name : Thermal\n",
                                        "OPOS QXJ\n",
                                        "OPOS QXJ\n",
                                        2,
                                        "42,64",
                                        false,
                                        false,
                                        1,
                                        true,
                                        true,
                                        0,
                                        false,
                                        true,
                                        true,
                                        false,
                                        true,
                                        true};

}  // namespace

const ServiceLibrary kServiceLibraries[4] = {
    {"Serivo.dll", "Serivo", "com", "RecPrinter.POSPrinter.SO",
     "{96D4697E-5C7A-48DF-8A63-243C4D06297C}", "{96D4797E-5C7A-48DF-8A63-243C4D06297C}",
     "Standard.CashDrawer.SO", "{96D4497E-5C7A-48DF-8A63-243C4D06297C}",
     "{96D4597E-5C7A-48DF-8A63-243C4D06297C}", 41, 18, false, "OLE POS Serial SO DLL", kSerial},
    {"Usbivo.dll", "Usbivo", "usb", "RecPrinter.POSPrinter.SOU",
     "{B010A59E-0FFE-4EB3-80E3-FCFAC6C556B7}", "{00142E2D-12CA-401E-A60C-B172E1B72412}",
     "Standard.CashDrawer.SOU", "{A5F946E8-91FC-4174-8D77-E13E75AF1BFD}",
     "{C71E4780-5EE3-4A55-B6A6-A879601F6EA7}", 38, 18, false, "OLE POS USB SO DLL", kUsb, true,
     "KALDO.CashDrawer.SOU", true},
    {"Netivo.dll", "Netivo", "tcp", "RecPrinter.POSPrinter.SON",
     "{F08B4AD1-A4D2-424F-9FDA-AF50C74562A6}", "{BBFFF27F-8568-46B5-A5A7-66139D0AB40D}",
     "Standard.CashDrawer.SON", "{A17DB25B-E7D2-4206-AD24-F3CD55314AF8}",
     "{F51E8DBA-EE51-4DC1-9E90-8D8AA2601A4C}", 38, 21, true, "OLE POS Ethernet SO DLL", kNetwork},
    {"Parivo.dll", "Parivo", "lpt", "RecPrinter.POSPrinter.SOP",
     "{96D4697F-5C7A-48DF-8A63-243C4D06297C}", "{96D4797F-5C7A-48DF-8A63-243C4D06297C}",
     "Standard.CashDrawer.SOP", "{96D4497F-5C7A-48DF-8A63-243C4D06297C}",
     "{96D4597F-5C7A-48DF-8A63-243C4D06297C}", 38, 21, true, "OLE POS Parallel SO DLL", kParallel},
};

const LibraryBehaviour& BehaviourOf(const std::string& libraryFile) {
  for (const ServiceLibrary& lib : kServiceLibraries)
    if (libraryFile == lib.file) return lib.behaviour;
  return kServiceLibraries[0].behaviour;
}

bool RequiresPrinterValue(const LibraryBehaviour& b, const std::string& name) {
  for (const char* const* p = b.requiredPrinterValues; *p != nullptr; ++p)
    if (name == *p) return true;
  return false;
}

}  // namespace testco
