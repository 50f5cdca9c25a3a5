#pragma once
// What the 32-bit smoke suite knows of a library it drives: its entry of tests/i386/targets.txt,
// the simulated printer that run-i386-smoke.sh started for its link kind, and the device entries
// that point it at that printer.
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/opos_method_names.h"
#include "tests/support/opos_registry.h"
#include "tests/support/service_libraries.h"

namespace i386_smoke {

struct SmokeTarget {
  const testco::ServiceLibrary* library = nullptr;
  std::string link;  // "com", "usb", "lpt", "tcp": a rig of tests/support/rigs/
};

inline void PrintTo(const SmokeTarget& t, std::ostream* os) {
  *os << (t.library ? t.library->file : "?") << " " << t.link;
}

// The entries of the targets file named by I386_SMOKE_TARGETS; an unknown library file or an
// unreadable file gives an entry with no library, which the tests report as a failure.
std::vector<SmokeTarget> LoadTargets();

// The device values for `target` on its link's printer (thermal receipt printer, or the cash
// drawer on pin 2 with 100/200 ms pulses), from I386_RIG_VALUES_<LINK>. Empty for a link kind
// this run started no printer for.
std::vector<testco::RegistryValue> DeviceValues(const SmokeTarget& target, testco::DeviceClass cls);

// The control address of the printer of `link` (I386_SIM_<LINK>), or "".
std::string SimAddress(const std::string& link);

// The devices of a .reg file: every key directly under the POSPrinter or CashDrawer class key,
// and every alias (a string value of the class key).
struct SampleDevice {
  testco::DeviceClass cls;
  std::string name;
  std::string progId;
  std::string address;  // "IP", where the entry has one
  std::string aliasOf;  // an alias: the device key it names ("" for a device key)
};
std::vector<SampleDevice> DevicesOfRegFile(const std::string& path, std::string* error);
// Gives each alias the ProgID and the address of the device it names (found in any file).
void ResolveAliases(std::vector<SampleDevice>* devices);

}  // namespace i386_smoke
