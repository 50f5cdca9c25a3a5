#pragma once
// Whole registry trees: emptying a key, and comparing two keys value by value, subkey by subkey.
#include <windows.h>

namespace tool {

// Deletes every value and subkey of `key`, leaving the key itself.
bool EmptyKey(HKEY key);
// True when both keys hold the same values (name, type, bytes) and equal subkeys of the same names.
bool KeysEqual(HKEY a, HKEY b);

}  // namespace tool
