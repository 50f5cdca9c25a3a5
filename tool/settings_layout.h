#pragma once
// What an export folder holds and how it is named: the portable half of the export and import.
#include <string>
#include <vector>

namespace tool {

constexpr char kPrinterClassKey[] = "SOFTWARE\\OLEforRetail\\ServiceOPOS\\POSPrinter";
constexpr char kDrawerClassKey[] = "SOFTWARE\\OLEforRetail\\ServiceOPOS\\CashDrawer";
constexpr char kPrinterHiveFile[] = "POSPrinter.export";
constexpr char kDrawerHiveFile[] = "CashDrawer.export";
constexpr char kIndexFile[] = "ExportInfo.ini";
constexpr char kIndexSection[] = "ExportedOposInfo";
constexpr char kIndexPrinterKey[] = "POSPrinter";
constexpr char kIndexDrawerKey[] = "CashDrawer";
// Added beside the two flags (the flags stay as they were, for older readers): the SHA-256 of
// each saved class key's tree, so that the import refuses a settings file that does not load
// into exactly what was saved. An index without them comes from an older export.
constexpr char kIndexPrinterDigestKey[] = "POSPrinterDigest";
constexpr char kIndexDrawerDigestKey[] = "CashDrawerDigest";
constexpr size_t kDigestChars = 64;

// The service-object libraries, registered in this order by every import.
extern const char* const kServiceLibraries[4];
constexpr char kPrinterControl[] = "OPOSPOSPrinter.ocx";
constexpr char kDrawerControl[] = "OPOSCashDrawer.ocx";
constexpr char kUtilityControl[] = "Lumbrel.ocx";
constexpr char kProgramFile[] = "Migrano.exe";

// Windows paths are held in 260-character buffers: 259 characters and the terminator.
constexpr size_t kMaxPathChars = 259;
// Numbered alternatives "<stamp>(1)" .. "<stamp>(99)" when the stamp's folder exists.
constexpr int kMaxFolderNumber = 99;

struct LocalTime {
  int year, month, day, hour, minute, second;
};

// "2025-03-04-17-05-09"
std::string FormatStamp(const LocalTime& time);
// number 0: the folder itself; 1..99: "<folder>(n)".
std::string NumberedFolder(const std::string& folder, int number);

struct ExportOptions {
  bool printer = true;        // box 1006
  bool drawer = false;        // box 1007
  bool infFiles = true;       // box 1001
  bool setupPrograms = true;  // box 1002
  bool utilityFiles = false;  // box 1003
};

struct ExportFile {
  const char* name;
  // The libraries and the program: an export without them cannot be imported.
  bool required;
};

// The files copied from the program's folder into the export folder, in copy order.
std::vector<ExportFile> FilesToCopy(const ExportOptions& options);
// The longest file name an export folder may receive (for the path bound).
size_t LongestExportFileName();

// An index-file flag as the export writes it: there, and "0" or "1" (*selected). False for any
// other (a flag missing, cut or altered): a damaged index, which the import refuses.
bool ParseIndexFlag(bool present, const std::string& value, bool* selected);

enum class DigestRecord {
  Absent,     // no such record: an export from an older tool, nothing to compare with
  Valid,      // *digest holds the 64 lower-case hex digits
  Malformed,  // a record that is no digest (empty or blank too): the file cannot be trusted
};
DigestRecord ParseDigestRecord(bool present, const std::string& value, std::string* digest);

// Joins a folder (with or without a trailing backslash) and a name; false, leaving `out` alone,
// when the result would not fit a Windows path buffer.
bool JoinPath(const std::string& folder, const std::string& name, std::string* out);

}  // namespace tool
