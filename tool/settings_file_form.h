#pragma once
// Whether a settings file is whole by its own form, judged before it is loaded. The system's
// loaders take what they can of a damaged file (a hive cut short loads in part, Wine's text
// loader skips a line it cannot read), so a cut file would empty the class key; for a package
// whose index records no digest to compare the loaded tree with, the form is all there is.
#include <string>

namespace tool {

enum class SettingsFileForm {
  RegistryHive,  // a Windows registry hive file ("regf")
  WineText,      // the text Wine's registry save writes ("WINE REGISTRY Version 2")
  Unknown,
};

SettingsFileForm FormOf(const std::string& bytes);

// A hive file: at least as long as its header says (base block and hive bins), and its header
// checksum holds.
bool RegistryHiveWhole(const std::string& bytes);

// Wine's text: the header line, then keys, options and values that all parse, at least one key,
// and the last entry complete (the file ends with a line end, no value continues past it).
bool WineTextWhole(const std::string& bytes);

// The check for the file's form; a file of no known form is not whole.
bool SettingsFileWhole(const std::string& bytes);

}  // namespace tool
