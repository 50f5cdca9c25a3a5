#pragma once
// Whole registry trees: emptying a key, and comparing two keys value by value, subkey by subkey.
#include <windows.h>

#include <string>

namespace tool {

// Deletes every value and subkey of `key`, leaving the key itself.
bool EmptyKey(HKEY key);
// What the import must know of a loaded settings file before it changes anything.
struct TreeFacts {
  std::string digest;    // SHA-256 of the tree's names, types and bytes, in name order
  bool hasLink = false;  // some key is a registry link (a REG_LINK value)
};
// Walks `key` without following links. False when some part cannot be read.
bool DescribeTree(HKEY key, TreeFacts* facts);

// Deletes `name` under `parent` and everything under it, links included, without following any
// link (a link is removed itself, never what it names). True when it is gone.
bool DeleteTreeNoFollow(HKEY parent, const wchar_t* name);
// Removes every link key inside `key`, without following any; false when one stays.
bool RemoveLinks(HKEY key);
// True when `key` itself is a link (opened without following it).
bool IsLink(HKEY key);

// True when both keys hold the same values (name, type, bytes) and equal subkeys of the same names.
bool KeysEqual(HKEY a, HKEY b);

// Copies every value and subkey of `source` into `target`, each value's bytes exactly as stored
// (a string without its terminating zero stays so). False when some part could not be copied.
bool CopyKeyTree(HKEY source, HKEY target);

// The path (from `expected`, "" for the key itself) of the first key whose values or subkeys
// differ between the two trees; false when they are equal.
bool FirstDifference(HKEY expected, HKEY actual, std::wstring* path);

}  // namespace tool
