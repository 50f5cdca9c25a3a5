#pragma once
// What the 32-bit smoke suite knows of a library it drives: its entry of tests/i386/targets.txt
// and the device entries that point it at this run's simulated printer.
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
  std::string link;  // "com"
};

inline void PrintTo(const SmokeTarget& t, std::ostream* os) {
  *os << (t.library ? t.library->file : "?") << " " << t.link;
}

// The entries of the targets file named by I386_SMOKE_TARGETS; an unknown library file or an
// unreadable file gives an entry with no library, which the tests report as a failure.
std::vector<SmokeTarget> LoadTargets();

// The device values for `target` on this run's printer (thermal receipt printer, or the cash
// drawer on pin 2 with 100/200 ms pulses). Empty for a link kind this suite cannot reach yet.
std::vector<testco::RegistryValue> DeviceValues(const SmokeTarget& target, testco::DeviceClass cls);

// The device keys of a .reg file: (class, key name) for every key directly under the
// POSPrinter or CashDrawer class key.
struct SampleDevice {
  testco::DeviceClass cls;
  std::string name;
  std::string progId;
};
std::vector<SampleDevice> DevicesOfRegFile(const std::string& path, std::string* error);

}  // namespace i386_smoke
