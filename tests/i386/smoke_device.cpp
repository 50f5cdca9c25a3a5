/*
 * Turns the suite's environment into test inputs. A targets file lists a library file and a link
 * kind per line, matched case-insensitively against testco::kServiceLibraries. Per-link
 * environment variables give the simulator's control address and the device registry values, to
 * which fixed device names and drawer numbers are appended. A .reg file is scanned line by line
 * for device keys and aliases under the POSPrinter and CashDrawer class keys. ResolveAliases is
 * meant to run after every file's devices are gathered into one vector, so an alias can name a
 * device of another file.
 */
#include "tests/i386/smoke_device.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/e2e_rig.h"

namespace i386_smoke {

std::vector<SmokeTarget> LoadTargets() {
  std::vector<SmokeTarget> out;
  const char* path = std::getenv("I386_SMOKE_TARGETS");
  // An unset variable opens "", which fails like an unreadable file, so both take the branch
  // below.
  std::ifstream in(path ? path : "");
  if (!in) {
    out.push_back(
        SmokeTarget{nullptr, std::string("no targets file: ") + (path ? path : "(unset)")});
    return out;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string file, link;
    // file is non-empty once >> succeeds, so file[0] is in range. Blank lines and '#' comment
    // lines are skipped.
    if (!(words >> file) || file[0] == '#') continue;
    // The link may be absent, leaving link empty.
    words >> link;
    SmokeTarget t{nullptr, link};
    // No break after a match, so a repeated file name would take the last entry of the list.
    for (const testco::ServiceLibrary& lib : testco::kServiceLibraries)
      if (_stricmp(lib.file, file.c_str()) == 0) t.library = &lib;
    // An unknown file keeps a null library, and link carries the message SetUp prints.
    if (t.library == nullptr) t.link = "unknown library " + file;
    out.push_back(t);
  }
  return out;
}

namespace {

// Builds stem plus the link in upper case, e.g. "tcp" with "I386_SIM_" reads I386_SIM_TCP. An
// unset variable gives "".
std::string LinkEnv(const char* stem, const std::string& link) {
  std::string name = stem;
  for (char c : link) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

}  // namespace

std::string SimAddress(const std::string& link) { return LinkEnv("I386_SIM_", link); }

std::vector<testco::RegistryValue> DeviceValues(const SmokeTarget& target,
                                                testco::DeviceClass cls) {
  using testco::RegistryValue;
  const std::string values = LinkEnv("I386_RIG_VALUES_", target.link);
  // No rig values means no printer was started for this link; SetUp treats the empty result as
  // unreachable.
  if (values.empty()) return {};
  std::vector<RegistryValue> out = testco::ParseRigValues(values, "");
  // These names are appended after the rig values.
  if (cls == testco::DeviceClass::POSPrinter) {
    out.push_back(RegistryValue::Text("DeviceName", "ThermalReceipt"));
    return out;
  }
  // A default-constructed testco::DrawerSettings supplies the drawer numbers, each cast to a
  // registry DWORD.
  const testco::DrawerSettings drawer;
  out.push_back(RegistryValue::Text("DeviceName", "StandardDrawer"));
  out.push_back(RegistryValue::Number("ConnectorPinNo", static_cast<DWORD>(drawer.pin)));
  out.push_back(RegistryValue::Number("PulseOnTime", static_cast<DWORD>(drawer.pulseOn)));
  out.push_back(RegistryValue::Number("PulseOffTime", static_cast<DWORD>(drawer.pulseOff)));
  out.push_back(RegistryValue::Number("DrawerClose", static_cast<DWORD>(drawer.drawerClose)));
  out.push_back(RegistryValue::Number("OpenLevel", static_cast<DWORD>(drawer.openLevel)));
  return out;
}

namespace {

// "[HKEY_LOCAL_MACHINE\SOFTWARE\OLEforRetail\ServiceOPOS\<class>]" (name left empty) or
// "[...\<class>\<name>]" -> class and name.
bool KeyOf(const std::string& line, testco::DeviceClass* cls, std::string* name) {
  // The prefix is compared case-insensitively. At least two characters must follow it, the class
  // name and the closing ']'.
  static const char kStem[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\";
  const size_t stem = sizeof kStem - 1;
  if (line.size() < stem + 2 || _strnicmp(line.c_str(), kStem, stem) != 0 || line.back() != ']')
    return false;
  // rest is what lies between the prefix and ']', e.g. "CashDrawer\Till" gives class CashDrawer
  // and name Till.
  const std::string rest = line.substr(stem, line.size() - stem - 1);
  const size_t slash = rest.find('\\');
  // Two or more backslashes mean a key deeper than a device key, which is not a device.
  if (slash != std::string::npos && rest.find('\\', slash + 1) != std::string::npos) return false;
  const std::string klass = rest.substr(0, slash);
  if (_stricmp(klass.c_str(), "POSPrinter") == 0) *cls = testco::DeviceClass::POSPrinter;
  else if (_stricmp(klass.c_str(), "CashDrawer") == 0) *cls = testco::DeviceClass::CashDrawer;
  else return false;
  *name = slash == std::string::npos ? "" : rest.substr(slash + 1);
  // A trailing backslash ("POSPrinter\]") gives an empty name and is rejected, though cls has
  // already been written; the caller then treats the section as elsewhere.
  return slash == std::string::npos || !name->empty();
}

// `"name"="text"` -> name and text (no escapes: the samples use none).
bool StringValue(const std::string& line, std::string* name, std::string* text) {
  // Needs a quote at each end. The first "=" between quotes splits name from text, e.g.
  // "Front"="Till" gives Front and Till.
  if (line.size() < 5 || line[0] != '"' || line.back() != '"') return false;
  const size_t close = line.find("\"=\"", 1);
  if (close == std::string::npos) return false;
  *name = line.substr(1, close - 1);
  *text = line.substr(close + 3, line.size() - close - 4);
  return true;
}

}  // namespace

// Each '[' line closes the current section. A device key opens a new entry, which later lines of
// that section fill in: its default value gives progId and an "IP" string gives address. Strings
// of a class key become aliases, held apart and appended after all device keys.
std::vector<SampleDevice> DevicesOfRegFile(const std::string& path, std::string* error) {
  std::vector<SampleDevice> out, aliases;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return out;
  }
  std::string line, name, text;
  testco::DeviceClass cls = testco::DeviceClass::POSPrinter;
  enum { Elsewhere, ClassKey, DeviceKey } in_key = Elsewhere;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      in_key = Elsewhere;
      if (KeyOf(line, &cls, &name)) {
        in_key = name.empty() ? ClassKey : DeviceKey;
        // out.back() in the branches below always refers to this entry, because DeviceKey is set
        // only together with this push.
        if (in_key == DeviceKey) out.push_back(SampleDevice{cls, name, "", "", ""});
      }
    } else if (in_key == DeviceKey && line.compare(0, 3, "@=\"") == 0 && line.size() > 4 &&
               line.back() == '"') {
      out.back().progId = line.substr(3, line.size() - 4);
    } else if (in_key == DeviceKey && StringValue(line, &name, &text) && name == "IP") {
      out.back().address = text;
    } else if (in_key == ClassKey && StringValue(line, &name, &text)) {
      aliases.push_back(SampleDevice{cls, name, "", "", text});
    }
  }
  out.insert(out.end(), aliases.begin(), aliases.end());
  // error is written only when the file is unreadable or names nothing; otherwise the caller's
  // string is left as it was.
  if (out.empty()) *error = path + " names no device";
  return out;
}

// For each alias, copies progId and address from a non-alias entry of the same class whose name
// matches case-insensitively. An alias of an alias is not followed. No match leaves progId empty,
// which the sample test reports; several matches leave the last.
void ResolveAliases(std::vector<SampleDevice>* devices) {
  for (SampleDevice& alias : *devices) {
    if (alias.aliasOf.empty()) continue;
    for (const SampleDevice& d : *devices)
      if (d.aliasOf.empty() && d.cls == alias.cls &&
          _stricmp(d.name.c_str(), alias.aliasOf.c_str()) == 0) {
        alias.progId = d.progId;
        alias.address = d.address;
      }
  }
}

}  // namespace i386_smoke
