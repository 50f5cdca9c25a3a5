#include "tool/registry_tree.h"

#include <shlwapi.h>

#include <map>
#include <string>
#include <vector>

namespace tool {
namespace {

// Names are read and used in UTF-16: through the ANSI calls a device or value name with a
// character outside the code page comes back as '?', names no key, and the restore fails with
// the class key half emptied.

struct Value {
  DWORD type;
  std::vector<BYTE> data;
  bool operator==(const Value& o) const { return type == o.type && data == o.data; }
};

bool ReadValues(HKEY key, std::map<std::wstring, Value>* values) {
  DWORD count = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName,
                       &maxData, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  for (DWORD i = 0; i < count; ++i) {
    std::vector<wchar_t> name(maxName + 2);
    std::vector<BYTE> data(maxData + 2);
    DWORD nameLength = static_cast<DWORD>(name.size()), dataLength = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength) !=
        ERROR_SUCCESS)
      return false;
    data.resize(dataLength);
    (*values)[std::wstring(name.data(), nameLength)] = Value{type, data};
  }
  return true;
}

bool ReadSubkeys(HKEY key, std::vector<std::wstring>* names) {
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD length = sizeof name / sizeof name[0];
    const LONG rc = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return true;
    if (rc != ERROR_SUCCESS) return false;
    names->emplace_back(name, length);
  }
}

}  // namespace

bool EmptyKey(HKEY key) {
  std::vector<std::wstring> subkeys;
  if (!ReadSubkeys(key, &subkeys)) return false;
  for (const std::wstring& name : subkeys)
    if (SHDeleteKeyW(key, name.c_str()) != ERROR_SUCCESS) return false;
  std::map<std::wstring, Value> values;
  if (!ReadValues(key, &values)) return false;
  for (const auto& entry : values)
    if (RegDeleteValueW(key, entry.first.c_str()) != ERROR_SUCCESS) return false;
  return true;
}

bool KeysEqual(HKEY a, HKEY b) {
  std::map<std::wstring, Value> valuesA, valuesB;
  if (!ReadValues(a, &valuesA) || !ReadValues(b, &valuesB) || valuesA != valuesB) return false;
  std::vector<std::wstring> subkeysA, subkeysB;
  if (!ReadSubkeys(a, &subkeysA) || !ReadSubkeys(b, &subkeysB)) return false;
  if (subkeysA.size() != subkeysB.size()) return false;
  for (const std::wstring& name : subkeysA) {
    HKEY childA = nullptr, childB = nullptr;
    bool equal = RegOpenKeyExW(a, name.c_str(), 0, KEY_READ, &childA) == ERROR_SUCCESS &&
                 RegOpenKeyExW(b, name.c_str(), 0, KEY_READ, &childB) == ERROR_SUCCESS &&
                 KeysEqual(childA, childB);
    if (childA) RegCloseKey(childA);
    if (childB) RegCloseKey(childB);
    if (!equal) return false;
  }
  return true;
}

}  // namespace tool
