/*
 * Reads, hashes, copies, compares and deletes whole registry trees, with every name in UTF-16.
 * ReadValues and ReadSubkeys feed each walk. DescribeInto hashes values, then name-sorted subkeys,
 * into one Sha256, so enumeration order never changes the digest. CopyKeyTree writes values
 * through the native set call so their bytes stay exact. The describe, link-removal and delete
 * walks open subkeys with REG_OPTION_OPEN_LINK and delete through the native call on an open
 * handle, so a link key itself is handled rather than what it names.
 */
#include "tool/registry_tree.h"

#include <shlwapi.h>
#include <winternl.h>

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
  // Lets FirstDifference compare whole value maps with one `!=`: same name set, types and bytes.
  bool operator==(const Value& o) const { return type == o.type && data == o.data; }
};

// Buffers are sized once from RegQueryInfoKeyW's longest name and data. A value that grows past
// those sizes during the walk makes RegEnumValueW fail, and so the whole read. A name already in
// `values` is overwritten.
bool ReadValues(HKEY key, std::map<std::wstring, Value>* values) {
  DWORD count = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName,
                       &maxData, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  for (DWORD i = 0; i < count; ++i) {
    // The reported maximum name length leaves out the terminating zero; the extra room covers it.
    std::vector<wchar_t> name(maxName + 2);
    std::vector<BYTE> data(maxData + 2);
    DWORD nameLength = static_cast<DWORD>(name.size()),
          dataLength = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength) !=
        ERROR_SUCCESS)
      return false;
    // Trimmed to the bytes actually stored, so hashing and comparison see nothing of the spare
    // room.
    data.resize(dataLength);
    (*values)[std::wstring(name.data(), nameLength)] = Value{type, data};
  }
  return true;
}

// Appends to `names` without clearing it. The loop ends only on ERROR_NO_MORE_ITEMS. The
// 256-character buffer holds a 255-character key name plus its zero.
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

// REG_OPTION_OPEN_LINK opens a link key itself instead of its target. Returns nullptr on any
// failure.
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
  // Looked up once per process. When the export is not found, every call returns false.
  static const auto deleteKey = reinterpret_cast<NtDeleteKeyFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
  // NTSTATUS success and informational codes are non-negative.
  return deleteKey && deleteKey(key) >= 0;
}

// RegSetValueEx may add a terminating zero to a string value's bytes (Wine's does, when the
// buffer holds one past the count): the native call stores the bytes as given.
bool SetValueExactly(HKEY key, const std::wstring& name, const Value& value) {
  using NtSetValueKeyFn = LONG(NTAPI*)(HANDLE, UNICODE_STRING*, ULONG, ULONG, void*, ULONG);
  static const auto setValue = reinterpret_cast<NtSetValueKeyFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetValueKey")));
  if (!setValue) return false;
  UNICODE_STRING unicodeName;
  unicodeName.Buffer = const_cast<wchar_t*>(name.c_str());
  // UNICODE_STRING lengths are in bytes and count no terminating zero.
  unicodeName.Length = unicodeName.MaximumLength =
      static_cast<USHORT>(name.size() * sizeof(wchar_t));
  return setValue(key, &unicodeName, 0, value.type, const_cast<BYTE*>(value.data.data()),
                  static_cast<ULONG>(value.data.size())) >= 0;
}

// Returns the class string of `key`, or empty when it cannot be read. CopyKeyTree uses it to
// create each copied subkey with the same class.
std::wstring KeyClass(HKEY key) {
  wchar_t name[256] = {};
  DWORD length = sizeof name / sizeof name[0];
  if (RegQueryInfoKeyW(key, name, &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return L"";
  return std::wstring(name, length);
}

// The 4-byte length prefix keeps neighbouring fields from running together. For example, names
// "ab" then "c" hash differently from "a" then "bc".
void AddCounted(Sha256& hash, const void* data, size_t size) {
  const uint32_t length = static_cast<uint32_t>(size);
  hash.Add(&length, sizeof length);
  hash.Add(data, size);
}

// "V", "K" and "E" mark a value, the start of a subkey and its end, so nesting is part of the
// digest. `*hasLink` is only ever set, never cleared. Any read or open failure aborts the whole
// walk.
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
    // The child is closed before the result is checked, so a failure leaks no handle.
    const bool described = DescribeInto(child, hash, hasLink);
    RegCloseKey(child);
    if (!described) return false;
    hash.Add("E", 1);
  }
  return true;
}

}  // namespace

// `facts` is written only when the whole walk succeeded.
bool DescribeTree(HKEY key, TreeFacts* facts) {
  Sha256 hash;
  bool hasLink = false;
  if (!DescribeInto(key, hash, &hasLink)) return false;
  facts->digest = hash.HexDigest();
  facts->hasLink = hasLink;
  return true;
}

// A key whose values cannot be read is reported as not a link.
bool IsLink(HKEY key) {
  std::map<std::wstring, Value> values;
  if (!ReadValues(key, &values)) return false;
  for (const auto& entry : values)
    if (entry.second.type == REG_LINK) return true;
  return false;
}

// A key that is already absent counts as deleted. The children's own results are ignored; only the
// final delete of this key decides the result.
bool DeleteTreeNoFollow(HKEY parent, const wchar_t* name) {
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExW(parent, name, REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return true;
  if (rc != ERROR_SUCCESS) return false;
  // A link is deleted by itself and never descended into.
  if (!IsLink(key)) {
    std::vector<std::wstring> subkeys;
    ReadSubkeys(key, &subkeys);
    for (const std::wstring& child : subkeys) DeleteTreeNoFollow(key, child.c_str());
  }
  const bool deleted = DeleteOpenKey(key);
  RegCloseKey(key);
  return deleted;
}

// Keeps going after a failed child, so every link it can reach goes. The result is false if any
// child could not be opened or removed.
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

// Subkeys go before values. The first failure stops the walk and leaves the key partly emptied.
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

// Works depth-first, values before subkeys. Same-named target values are overwritten; target
// values absent from the source stay. The first failure returns at once, leaving what was already
// copied.
bool CopyKeyTree(HKEY source, HKEY target) {
  std::map<std::wstring, Value> values;
  if (!ReadValues(source, &values)) return false;
  for (const auto& entry : values)
    if (!SetValueExactly(target, entry.first, entry.second)) return false;
  std::vector<std::wstring> subkeys;
  if (!ReadSubkeys(source, &subkeys)) return false;
  for (const std::wstring& name : subkeys) {
    HKEY from = nullptr, to = nullptr;
    bool copied = RegOpenKeyExW(source, name.c_str(), 0, KEY_READ, &from) == ERROR_SUCCESS;
    std::wstring keyClass = copied ? KeyClass(from) : L"";
    // A null class when the source has none. `&keyClass[0]` is used because the call takes a
    // non-const pointer.
    copied = copied && RegCreateKeyExW(target, name.c_str(), 0, keyClass.empty() ? nullptr : &keyClass[0],
                                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &to,
                                       nullptr) == ERROR_SUCCESS &&
             CopyKeyTree(from, to);
    if (from) RegCloseKey(from);
    if (to) RegCloseKey(to);
    if (!copied) return false;
  }
  return true;
}

// The path is empty when the difference, or a read failure, lies in this key's own values or
// subkey list.
bool FirstDifference(HKEY expected, HKEY actual, std::wstring* path) {
  path->clear();
  std::map<std::wstring, Value> valuesA, valuesB;
  if (!ReadValues(expected, &valuesA) || !ReadValues(actual, &valuesB) || valuesA != valuesB)
    return true;
  std::vector<std::wstring> subkeysA, subkeysB;
  if (!ReadSubkeys(expected, &subkeysA) || !ReadSubkeys(actual, &subkeysB)) return true;
  std::sort(subkeysA.begin(), subkeysA.end());
  std::sort(subkeysB.begin(), subkeysB.end());
  // Only names in `expected` that are missing from `actual` are looked for, and the last one in
  // sorted order wins. For example, expected {A, C, D} against actual {A} gives "D". A name only
  // in `actual` leaves the path empty.
  if (subkeysA != subkeysB) {
    // A subkey on one side only is named itself.
    for (const std::wstring& name : subkeysA)
      if (!std::binary_search(subkeysB.begin(), subkeysB.end(), name)) *path = name;
    return true;
  }
  for (const std::wstring& name : subkeysA) {
    HKEY childA = nullptr, childB = nullptr;
    bool differs = true;
    std::wstring inner;
    // If either child cannot be opened, `differs` stays true and `inner` stays empty, so the
    // child's own name becomes the path.
    if (RegOpenKeyExW(expected, name.c_str(), 0, KEY_READ, &childA) == ERROR_SUCCESS &&
        RegOpenKeyExW(actual, name.c_str(), 0, KEY_READ, &childB) == ERROR_SUCCESS)
      differs = FirstDifference(childA, childB, &inner);
    if (childA) RegCloseKey(childA);
    if (childB) RegCloseKey(childB);
    if (differs) {
      *path = inner.empty() ? name : name + L"\\" + inner;
      return true;
    }
  }
  return false;
}

// A key that cannot be read counts as unequal.
bool KeysEqual(HKEY a, HKEY b) {
  std::wstring path;
  return !FirstDifference(a, b, &path);
}

}  // namespace tool
