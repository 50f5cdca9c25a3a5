#include "tool/registry_tree.h"

#include <shlwapi.h>

#include "tool/sha256.h"

#include <algorithm>
#include <cstdint>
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
    DWORD nameLength = static_cast<DWORD>(name.size()),
          dataLength = static_cast<DWORD>(data.size());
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

HKEY OpenNoFollow(HKEY parent, const wchar_t* name, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, name, REG_OPTION_OPEN_LINK, access, &key) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// RegDeleteKey opens what it deletes and so follows a link; the native call deletes the handle's
// own key.
bool DeleteOpenKey(HKEY key) {
  using NtDeleteKeyFn = LONG(NTAPI*)(HANDLE);
  static const auto deleteKey = reinterpret_cast<NtDeleteKeyFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
  return deleteKey && deleteKey(key) >= 0;
}

void AddCounted(Sha256& hash, const void* data, size_t size) {
  const uint32_t length = static_cast<uint32_t>(size);
  hash.Add(&length, sizeof length);
  hash.Add(data, size);
}

bool DescribeInto(HKEY key, Sha256& hash, bool* hasLink) {
  std::map<std::wstring, Value> values;
  if (!ReadValues(key, &values)) return false;
  for (const auto& entry : values) {
    if (entry.second.type == REG_LINK) *hasLink = true;
    hash.Add("V", 1);
    AddCounted(hash, entry.first.data(), entry.first.size() * sizeof(wchar_t));
    const uint32_t type = entry.second.type;
    hash.Add(&type, sizeof type);
    AddCounted(hash, entry.second.data.data(), entry.second.data.size());
  }
  std::vector<std::wstring> subkeys;
  if (!ReadSubkeys(key, &subkeys)) return false;
  std::sort(subkeys.begin(), subkeys.end());
  for (const std::wstring& name : subkeys) {
    HKEY child = OpenNoFollow(key, name.c_str(), KEY_READ);
    if (!child) return false;
    hash.Add("K", 1);
    AddCounted(hash, name.data(), name.size() * sizeof(wchar_t));
    const bool described = DescribeInto(child, hash, hasLink);
    RegCloseKey(child);
    if (!described) return false;
    hash.Add("E", 1);
  }
  return true;
}

}  // namespace

bool DescribeTree(HKEY key, TreeFacts* facts) {
  Sha256 hash;
  bool hasLink = false;
  if (!DescribeInto(key, hash, &hasLink)) return false;
  facts->digest = hash.HexDigest();
  facts->hasLink = hasLink;
  return true;
}

bool IsLink(HKEY key) {
  std::map<std::wstring, Value> values;
  if (!ReadValues(key, &values)) return false;
  for (const auto& entry : values)
    if (entry.second.type == REG_LINK) return true;
  return false;
}

bool DeleteTreeNoFollow(HKEY parent, const wchar_t* name) {
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExW(parent, name, REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return true;
  if (rc != ERROR_SUCCESS) return false;
  if (!IsLink(key)) {
    std::vector<std::wstring> subkeys;
    ReadSubkeys(key, &subkeys);
    for (const std::wstring& child : subkeys) DeleteTreeNoFollow(key, child.c_str());
  }
  const bool deleted = DeleteOpenKey(key);
  RegCloseKey(key);
  return deleted;
}

bool RemoveLinks(HKEY key) {
  std::vector<std::wstring> subkeys;
  if (!ReadSubkeys(key, &subkeys)) return false;
  bool clean = true;
  for (const std::wstring& name : subkeys) {
    HKEY child = OpenNoFollow(key, name.c_str(), KEY_ALL_ACCESS);
    if (!child) {
      clean = false;
      continue;
    }
    // A link has no subkeys of its own: it goes by itself.
    const bool removed = IsLink(child) ? DeleteOpenKey(child) : RemoveLinks(child);
    RegCloseKey(child);
    clean = clean && removed;
  }
  return clean;
}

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
