#include "tests/i386/smoke_device.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/e2e_rig.h"

namespace i386_smoke {

std::vector<SmokeTarget> LoadTargets() {
  std::vector<SmokeTarget> out;
  const char* path = std::getenv("I386_SMOKE_TARGETS");
  std::ifstream in(path ? path : "");
  if (!in) {
    out.push_back(SmokeTarget{nullptr, std::string("no targets file: ") + (path ? path : "(unset)")});
    return out;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string file, link;
    if (!(words >> file) || file[0] == '#') continue;
    words >> link;
    SmokeTarget t{nullptr, link};
    for (const testco::ServiceLibrary& lib : testco::kServiceLibraries)
      if (_stricmp(lib.file, file.c_str()) == 0) t.library = &lib;
    if (t.library == nullptr) t.link = "unknown library " + file;
    out.push_back(t);
  }
  return out;
}

std::vector<testco::RegistryValue> DeviceValues(const SmokeTarget& target,
                                                testco::DeviceClass cls) {
  using testco::RegistryValue;
  if (target.link != "com") return {};
  if (cls == testco::DeviceClass::CashDrawer) return testco::RigDrawerValues(testco::DrawerSettings{});
  return testco::RigValues("ThermalReceipt");
}

namespace {

// "[HKEY_LOCAL_MACHINE\SOFTWARE\OLEforRetail\ServiceOPOS\<class>\<name>]" -> class and name.
bool DeviceKeyOf(const std::string& line, testco::DeviceClass* cls, std::string* name) {
  static const char kStem[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\";
  const size_t stem = sizeof kStem - 1;
  if (line.size() < stem + 2 || _strnicmp(line.c_str(), kStem, stem) != 0 || line.back() != ']')
    return false;
  const std::string rest = line.substr(stem, line.size() - stem - 1);
  const size_t slash = rest.find('\\');
  if (slash == std::string::npos || rest.find('\\', slash + 1) != std::string::npos) return false;
  const std::string klass = rest.substr(0, slash);
  if (_stricmp(klass.c_str(), "POSPrinter") == 0) *cls = testco::DeviceClass::POSPrinter;
  else if (_stricmp(klass.c_str(), "CashDrawer") == 0) *cls = testco::DeviceClass::CashDrawer;
  else return false;
  *name = rest.substr(slash + 1);
  return !name->empty();
}

}  // namespace

std::vector<SampleDevice> DevicesOfRegFile(const std::string& path, std::string* error) {
  std::vector<SampleDevice> out;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return out;
  }
  std::string line;
  bool inDevice = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      SampleDevice d;
      inDevice = DeviceKeyOf(line, &d.cls, &d.name);
      if (inDevice) out.push_back(d);
    } else if (inDevice && line.compare(0, 3, "@=\"") == 0 && line.size() > 4 && line.back() == '"') {
      out.back().progId = line.substr(3, line.size() - 4);
    }
  }
  if (out.empty()) *error = path + " names no device";
  return out;
}

}  // namespace i386_smoke
