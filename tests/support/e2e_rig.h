#pragma once
// The rig of an end-to-end run: the library under test and the device-entry values that lead its
// service objects to this run's simulated printer. tests/support/run_sim_e2e.sh reads the
// transport's rig (tests/support/rigs/<transport>.rig), starts the printer, and hands both on in
// the environment; the printer and drawer suites take everything transport-specific from here.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/control_object.h"
#include "tests/support/opos_registry.h"
#include "tests/support/service_libraries.h"

namespace testco {

struct E2ERig {
  std::string transport;                    // "com", "lpt", "tcp"; "" outside the runner
  const ServiceLibrary* library = nullptr;  // null outside the runner
  std::string port;                         // the printer's port as the device entry names it
  std::vector<RegistryValue> connection;    // the values that reach it (port, line settings)
  // What the simulator is told to switch the printer off and on again: how a printer goes away
  // is the transport's (a USB printer leaves the bus). `power_off=` and `power_on=` in the rig,
  // commands separated by ';'; "set power off" and "set power on" unless it says otherwise.
  std::vector<std::string> powerOff, powerOn;
  // What makes the printer take data no faster than a line would carry it ("" where the line
  // itself is the limit): a TCP printer otherwise takes a queue of jobs in no time.
  std::string pace;
};

// A rig's `values`: "Name=text" or "Name=#number", separated by spaces; {port} stands for `port`.
std::vector<RegistryValue> ParseRigValues(const std::string& text, const std::string& port);

const E2ERig& Rig();
// Where the rig's library differs from the serial one in what an application sees.
const LibraryBehaviour& RigBehaviour();

// `stem` followed by this run's port: runs side by side share the prefix's registry and files.
std::string RunName(const std::string& stem);

// `values` with `value` in place of the one of its name, or added when there is none.
std::vector<RegistryValue> WithValue(std::vector<RegistryValue> values, const RegistryValue& value);
// `values` without the one named `name`.
std::vector<RegistryValue> WithoutValue(std::vector<RegistryValue> values, const std::string& name);

// The rig's connection values and a DeviceName.
std::vector<RegistryValue> RigValues(const std::string& deviceName);

// The rig's library, registered again (a prefix shared with other checkouts may point its classes
// at another copy), and an object of one of its classes from its own class factory.
bool RegisterRigLibrary();
IDispatch* CreateRigPrinter();
IDispatch* CreateRigDrawer();

// Writes the device key `key` with `values` under `co`'s class and opens the rig library's
// service object of that class on `co`: the open's result, -2 when the key cannot be written,
// -3 when the object cannot be made.
long OpenRigDevice(ControlObject& co, const std::string& key,
                   const std::vector<RegistryValue>& values);

// A cash drawer's own settings, as the drawer reads them from its device entry.
struct DrawerSettings {
  long pin = 2;
  long pulseOn = 100;
  long pulseOff = 200;
  long drawerClose = 1024;
  long openLevel = 1;
};

// The rig's values, a "StandardDrawer" DeviceName and the drawer's settings.
std::vector<RegistryValue> RigDrawerValues(const DrawerSettings& s);

}  // namespace testco
