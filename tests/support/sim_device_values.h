#pragma once
// Device entries for a library's serial build talking to the simulated printer of this run
// (tests/support/run_sim_e2e.sh names its COM port in ESCPOS_SIM_PORT).
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/opos_registry.h"

namespace testco {

// The COM port of this run's simulated printer, "" outside run_sim_e2e.sh.
std::string SimComName();

// The serial line settings and port. Baud code 10 is 115200, 6 is 9600.
std::vector<RegistryValue> SimLineValues(DWORD baudCode = 10);

// A cash drawer's own settings, as the drawer reads them from its device entry.
struct DrawerSettings {
  long pin = 2;
  long pulseOn = 100;
  long pulseOff = 200;
  long drawerClose = 1024;
  long openLevel = 1;
};

// The line settings, the port and the drawer's settings of a "StandardDrawer" entry.
std::vector<RegistryValue> SimDrawerValues(const DrawerSettings& s);

}  // namespace testco
