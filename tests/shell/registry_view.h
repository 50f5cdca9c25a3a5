#pragma once
// Reading back what self-registration wrote.
#include <windows.h>

#include <map>
#include <set>
#include <string>

std::set<std::wstring> SubKeys(HKEY root, const std::wstring& path);
// Value name ("" for the default) -> text; non-string values show their type.
std::map<std::wstring, std::wstring> Values(HKEY root, const std::wstring& path);
bool Exists(HKEY root, const std::wstring& path);
std::string Narrow(const std::wstring& w);

// Exactly the keys and values of one registered class, nothing more (gtest expectations).
void ExpectClassRegistered(HKEY root, const wchar_t* progId, const wchar_t* clsid, bool apartment,
                           const std::wstring& path);
void ExpectClassGone(HKEY root, const wchar_t* progId, const wchar_t* clsid);
