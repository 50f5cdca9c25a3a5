/*
 * Reads registry keys back through the Win32 registry API and turns one COM class's registration
 * into gtest expectations. SubKeys, Values and Exists each open the key read-only, give an empty
 * or false result when it cannot be opened, and close the key before returning.
 * ExpectClassRegistered and ExpectClassGone compare those results with the exact layout of a
 * ProgID key and its CLSID key.
 */
#include "tests/shell/registry_view.h"

#include <gtest/gtest.h>

std::set<std::wstring> SubKeys(HKEY root, const std::wstring& path) {
  std::set<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  wchar_t name[256];
  // The index grows until RegEnumKeyExW returns anything but success, which includes the first
  // index past the last subkey.
  for (DWORD i = 0;; ++i) {
    // The length is in-out and counts characters, so it is reset to the buffer size before every
    // call, which overwrites it.
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.insert(name);
  }
  RegCloseKey(key);
  return names;
}

std::map<std::wstring, std::wstring> Values(HKEY root, const std::wstring& path) {
  std::map<std::wstring, std::wstring> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // The name length counts characters, but the data size counts bytes: 1024 wide characters
    // times 2 gives 2048.
    DWORD nameLength = 256, type = 0, bytes = 2048;
    // Zeroed on every round, so a shorter value never ends with text left over from the one
    // before.
    wchar_t data[1024] = {};
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data),
                      &bytes) != ERROR_SUCCESS)
      break;
    // The default value has an empty name, so it lands under the key L"".
    values[name] = type == REG_SZ ? std::wstring(data) : L"<type " + std::to_wstring(type) + L">";
  }
  RegCloseKey(key);
  return values;
}

bool Exists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

void ExpectClassRegistered(HKEY root, const wchar_t* progId, const wchar_t* clsid, bool apartment,
                           const std::wstring& path) {
  SCOPED_TRACE(Narrow(progId));
  const std::wstring classKey = std::wstring(L"CLSID\\") + clsid;
  using Keys = std::set<std::wstring>;
  using Vals = std::map<std::wstring, std::wstring>;
  // Whole sets and maps are compared, so any extra subkey or value fails the expectation.
  EXPECT_EQ(SubKeys(root, progId), (Keys{L"CLSID"}));
  EXPECT_EQ(Values(root, progId), (Vals{{L"", progId}}));
  EXPECT_EQ(SubKeys(root, std::wstring(progId) + L"\\CLSID"), Keys{});
  EXPECT_EQ(Values(root, std::wstring(progId) + L"\\CLSID"), (Vals{{L"", clsid}}));
  EXPECT_EQ(SubKeys(root, classKey), (Keys{L"InProcServer32", L"ProgID"}));
  EXPECT_EQ(Values(root, classKey), (Vals{{L"", progId}}));
  EXPECT_EQ(SubKeys(root, classKey + L"\\ProgID"), Keys{});
  EXPECT_EQ(Values(root, classKey + L"\\ProgID"), (Vals{{L"", progId}}));
  EXPECT_EQ(SubKeys(root, classKey + L"\\InProcServer32"), Keys{});
  Vals server = Values(root, classKey + L"\\InProcServer32");
  // The server path is compared without regard to case.
  EXPECT_EQ(lstrcmpiW(server[L""].c_str(), path.c_str()), 0)
      << Narrow(server[L""]) << " vs " << Narrow(path);
  // With the default removed, ThreadingModel=Apartment is the only other value allowed, and only
  // when apartment is set.
  server.erase(L"");
  EXPECT_EQ(server, apartment ? (Vals{{L"ThreadingModel", L"Apartment"}}) : Vals{});
}

void ExpectClassGone(HKEY root, const wchar_t* progId, const wchar_t* clsid) {
  EXPECT_FALSE(Exists(root, progId)) << Narrow(progId);
  EXPECT_FALSE(Exists(root, std::wstring(L"CLSID\\") + clsid)) << Narrow(clsid);
}
