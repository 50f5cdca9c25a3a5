#include "tool/registry_tree.h"

#include <shlwapi.h>

#include <map>
#include <string>
#include <vector>

namespace tool {
namespace {

struct Value {
  DWORD type;
  std::vector<BYTE> data;
  bool operator==(const Value& o) const { return type == o.type && data == o.data; }
};

bool ReadValues(HKEY key, std::map<std::string, Value>* values) {
  DWORD count = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName,
                       &maxData, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  for (DWORD i = 0; i < count; ++i) {
    std::vector<char> name(maxName + 2);
    std::vector<BYTE> data(maxData + 2);
    DWORD nameLength = static_cast<DWORD>(name.size()), dataLength = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueA(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength) !=
        ERROR_SUCCESS)
      return false;
    data.resize(dataLength);
    (*values)[std::string(name.data(), nameLength)] = Value{type, data};
  }
  return true;
}

bool ReadSubkeys(HKEY key, std::vector<std::string>* names) {
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof name;
    const LONG rc = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return true;
    if (rc != ERROR_SUCCESS) return false;
    names->emplace_back(name, length);
  }
}

}  // namespace

bool EmptyKey(HKEY key) {
  std::vector<std::string> subkeys;
  if (!ReadSubkeys(key, &subkeys)) return false;
  for (const std::string& name : subkeys)
    if (SHDeleteKeyA(key, name.c_str()) != ERROR_SUCCESS) return false;
  std::map<std::string, Value> values;
  if (!ReadValues(key, &values)) return false;
  for (const auto& entry : values)
    if (RegDeleteValueA(key, entry.first.c_str()) != ERROR_SUCCESS) return false;
  return true;
}

bool KeysEqual(HKEY a, HKEY b) {
  std::map<std::string, Value> valuesA, valuesB;
  if (!ReadValues(a, &valuesA) || !ReadValues(b, &valuesB) || valuesA != valuesB) return false;
  std::vector<std::string> subkeysA, subkeysB;
  if (!ReadSubkeys(a, &subkeysA) || !ReadSubkeys(b, &subkeysB)) return false;
  if (subkeysA.size() != subkeysB.size()) return false;
  for (const std::string& name : subkeysA) {
    HKEY childA = nullptr, childB = nullptr;
    bool equal = RegOpenKeyExA(a, name.c_str(), 0, KEY_READ, &childA) == ERROR_SUCCESS &&
                 RegOpenKeyExA(b, name.c_str(), 0, KEY_READ, &childB) == ERROR_SUCCESS &&
                 KeysEqual(childA, childB);
    if (childA) RegCloseKey(childA);
    if (childB) RegCloseKey(childB);
    if (!equal) return false;
  }
  return true;
}

}  // namespace tool
