/*
 * Names an export folder and lists what goes into it, and reads the index file's entries strictly.
 * FormatStamp and NumberedFolder give the folder's name. FilesToCopy gives the files in copy order
 * for the chosen options. LongestExportFileName sizes the path bound from that list with every
 * option on. ParseIndexFlag and ParseDigestRecord accept only what the export writes. JoinPath
 * refuses any path over kMaxPathChars.
 */
#include "tool/settings_layout.h"

#include <cstdio>

namespace tool {

const char* const kServiceLibraries[4] = {"Serivo.dll", "Parivo.dll", "Usbivo.dll", "Netivo.dll"};

std::string FormatStamp(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d-%02d-%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::string NumberedFolder(const std::string& folder, int number) {
  if (number == 0) return folder;
  return folder + "(" + std::to_string(number) + ")";
}

// Libraries first, then the program, both required. The default options give 11 files: 4
// libraries, the printer control, the program, 3 .inf files and 2 setup programs.
std::vector<ExportFile> FilesToCopy(const ExportOptions& o) {
  std::vector<ExportFile> files;
  for (const char* library : kServiceLibraries) files.push_back({library, true});
  if (o.printer) files.push_back({kPrinterControl, false});
  if (o.drawer) files.push_back({kDrawerControl, false});
  files.push_back({kProgramFile, true});
  if (o.infFiles)
    for (const char* name : {"Rimvale.inf", "Hoskar.inf", "Dunmere.inf"})
      files.push_back({name, false});
  if (o.setupPrograms)
    for (const char* name : {"Tessarine.exe", "Tessaro.exe"}) files.push_back({name, false});
  if (o.utilityFiles)
    for (const char* name : {kUtilityControl, "Lumbrel.exe", "Quorvane.exe"})
      files.push_back({name, false});
  return files;
}

size_t LongestExportFileName() {
  // With every option on, the longest name is "OPOSPOSPrinter.ocx" or "OPOSCashDrawer.ocx", at 18
  // characters, which is more than the index file's 14.
  ExportOptions all{true, true, true, true, true};
  size_t longest = sizeof kIndexFile - 1;
  for (const char* name : {kPrinterHiveFile, kDrawerHiveFile})
    if (std::string(name).size() > longest) longest = std::string(name).size();
  for (const ExportFile& file : FilesToCopy(all))
    if (std::string(file.name).size() > longest) longest = std::string(file.name).size();
  return longest;
}

bool ParseIndexFlag(bool present, const std::string& value, bool* selected) {
  if (!present || (value != "0" && value != "1")) return false;
  *selected = value == "1";
  return true;
}

DigestRecord ParseDigestRecord(bool present, const std::string& value, std::string* digest) {
  if (!present) return DigestRecord::Absent;
  if (value.size() != kDigestChars) return DigestRecord::Malformed;
  std::string lower;
  // Upper-case digits are folded, so "AB…" is kept as "ab…" to match the lower-case digests the
  // tree description gives. *digest is set only on Valid.
  for (char c : value) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return DigestRecord::Malformed;
    lower += c;
  }
  *digest = lower;
  return DigestRecord::Valid;
}

bool JoinPath(const std::string& folder, const std::string& name, std::string* out) {
  std::string joined = folder;
  // "C:\\x" with "a" gives "C:\\x\\a". An empty folder gives "\\a".
  if (joined.empty() || joined.back() != '\\') joined += '\\';
  joined += name;
  if (joined.size() > kMaxPathChars) return false;
  *out = joined;
  return true;
}

}  // namespace tool
