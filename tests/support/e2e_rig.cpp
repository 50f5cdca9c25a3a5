/*
 * Reads the end-to-end rig's settings from the ESCPOS_RIG_* and ESCPOS_SIM_PORT environment
 * variables once, on the first Rig() call. It offers helpers that build device-entry values from
 * those settings, register the chosen library, and create its objects. It also opens them through
 * a ControlObject after writing the registry key.
 */
#include "tests/support/e2e_rig.h"

#include <cstdlib>
#include <sstream>

#include "tests/support/dll_registration.h"

namespace testco {
namespace {

std::string Env(const char* name) {
  const char* p = std::getenv(name);
  return p ? p : "";
}

// Splits on ';' and drops empty pieces, and falls back to `otherwise` when text is empty: "a;;b;"
// gives a and b.
std::vector<std::string> Commands(const std::string& text, const char* otherwise) {
  std::vector<std::string> out;
  std::string all = text.empty() ? otherwise : text;
  size_t at = 0;
  while (at <= all.size()) {
    size_t semi = all.find(';', at);
    if (semi == std::string::npos) semi = all.size();
    if (semi > at) out.push_back(all.substr(at, semi - at));
    at = semi + 1;
  }
  return out;
}

E2ERig Load() {
  E2ERig rig;
  rig.transport = Env("ESCPOS_RIG_TRANSPORT");
  rig.port = Env("ESCPOS_SIM_PORT");
  const std::string file = Env("ESCPOS_RIG_LIBRARY");
  // The library is the table entry whose file equals ESCPOS_RIG_LIBRARY; no match leaves it null.
  for (const ServiceLibrary& lib : kServiceLibraries)
    if (file == lib.file) rig.library = &lib;
  rig.connection = ParseRigValues(Env("ESCPOS_RIG_VALUES"), rig.port);
  rig.powerOff = Commands(Env("ESCPOS_RIG_POWER_OFF"), "set power off");
  rig.powerOn = Commands(Env("ESCPOS_RIG_POWER_ON"), "set power on");
  rig.pace = Env("ESCPOS_RIG_PACE");
  return rig;
}

}  // namespace

// Each whitespace-separated name=value word becomes one value. Words without '=' are skipped, and
// the first {port} is replaced by `port`. A leading # makes a number: with port COM3, "Port={port}
// Baud=#9600" gives text Port=COM3 and number Baud=9600.
std::vector<RegistryValue> ParseRigValues(const std::string& text, const std::string& port) {
  std::vector<RegistryValue> out;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    std::string value = word.substr(eq + 1);
    const size_t at = value.find("{port}");
    if (at != std::string::npos) value.replace(at, 6, port);
    if (!value.empty() && value[0] == '#')
      out.push_back(RegistryValue::Number(
          word.substr(0, eq), static_cast<DWORD>(std::strtoul(value.c_str() + 1, nullptr, 10))));
    else out.push_back(RegistryValue::Text(word.substr(0, eq), value));
  }
  return out;
}

const E2ERig& Rig() {
  // A function-local static, so Load runs once and later changes to the environment go unseen.
  static const E2ERig rig = Load();
  return rig;
}

const LibraryBehaviour& RigBehaviour() {
  return BehaviourOf(Rig().library ? Rig().library->file : "");
}

std::string RunName(const std::string& stem) { return stem + Rig().port; }

std::vector<RegistryValue> WithValue(std::vector<RegistryValue> values,
                                     const RegistryValue& value) {
  // Replaces the first value of the same name in place, or else appends; WithoutValue drops every
  // value of that name.
  for (RegistryValue& v : values)
    if (v.name == value.name) {
      v = value;
      return values;
    }
  values.push_back(value);
  return values;
}

std::vector<RegistryValue> WithoutValue(std::vector<RegistryValue> values,
                                        const std::string& name) {
  std::vector<RegistryValue> out;
  for (const RegistryValue& v : values)
    if (v.name != name) out.push_back(v);
  return out;
}

std::vector<RegistryValue> RigValues(const std::string& deviceName) {
  return WithValue(Rig().connection, RegistryValue::Text("DeviceName", deviceName));
}

bool RegisterRigLibrary() {
  return Rig().library && RegisterDll(ExecutableFolder() + Rig().library->file) == S_OK;
}

IDispatch* CreateRigPrinter() {
  return Rig().library ? CreateFromLibrary(Rig().library->file, Rig().library->printerClsid)
                       : nullptr;
}

IDispatch* CreateRigDrawer() {
  return Rig().library ? CreateFromLibrary(Rig().library->file, Rig().library->drawerClsid)
                       : nullptr;
}

long OpenRigDevice(ControlObject& co, const std::string& key,
                   const std::vector<RegistryValue>& values) {
  const bool drawer = co.deviceClass() == DeviceClass::CashDrawer;
  // Writes the device key under the class's registry name with the library's ProgID, then creates
  // the object from the library directly. -2 and -3 mark these two failures; otherwise the
  // OpenCreated result is returned.
  if (WriteDeviceKey(drawer ? "CashDrawer" : "POSPrinter", key,
                     drawer ? Rig().library->drawerProgId : Rig().library->printerProgId,
                     values) != ERROR_SUCCESS)
    return -2;
  IDispatch* service = drawer ? CreateRigDrawer() : CreateRigPrinter();
  if (service == nullptr) return -3;
  const OpenReport r = co.OpenCreated(service, key);
  // OpenCreated holds its own reference, so this one is released even after a successful open.
  service->Release();
  return r.result;
}

std::vector<RegistryValue> RigDrawerValues(const DrawerSettings& s) {
  std::vector<RegistryValue> v = RigValues("StandardDrawer");
  v.push_back(RegistryValue::Number("ConnectorPinNo", static_cast<DWORD>(s.pin)));
  v.push_back(RegistryValue::Number("PulseOnTime", static_cast<DWORD>(s.pulseOn)));
  v.push_back(RegistryValue::Number("PulseOffTime", static_cast<DWORD>(s.pulseOff)));
  v.push_back(RegistryValue::Number("DrawerClose", static_cast<DWORD>(s.drawerClose)));
  v.push_back(RegistryValue::Number("OpenLevel", static_cast<DWORD>(s.openLevel)));
  return v;
}

}  // namespace testco
