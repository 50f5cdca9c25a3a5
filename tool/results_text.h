#pragma once
// Every text the tool shows, the import's result codes and the unattended run's exit codes.
namespace tool {

enum class ResultState { Success = 0, Failure = 1, Solid = 2 };

// Results of the import: 0 or one of these (ImportSettings), then the checks before it.
enum ImportResult : int {
  kImportDone = 0,
  kPrinterKeyFailed = -1,
  kDrawerKeyFailed = -2,
  kRestorePrivilegeFailed = -3,
  kPrinterRestoreFailed = -4,
  kDrawerRestoreFailed = -5,
  kLibraryRegisterFailed = -6,
  kPrinterControlRegisterFailed = -7,
  kDrawerControlRegisterFailed = -8,
  kUtilityRegisterFailed = -9,
  kImportFilesMissing = -10,  // no index file, a damaged one, or a selected class without its hive
  kImportPathTooLong = -11,
  kAnotherImportRunning = -16,
};

// Exit codes of the unattended import: 0, the import's code without its sign (1-11, 16), or these.
constexpr int kExitCommandLineError = 12;  // usage text or "Invalid command"
constexpr int kExitProgramFolderError = 13;
constexpr int kExitOleFailed = 14;
constexpr int kExitNotRun = 15;  // the dialog the import runs in could not be made

inline int ExitCodeFor(int importResult) { return importResult < 0 ? -importResult : importResult; }

namespace text {
constexpr char kSaveSuccess[] = "Save Successfully !!!";
constexpr char kPrinterCannotExport[] = "POSPrinter cannot exported";
constexpr char kDrawerCannotExport[] = "CashDrawer cannot exported";
constexpr char kFailedToEnable[] = "Failed to enable";
constexpr char kPrinterSaveFailed[] = "POSPrinter failed to save";
constexpr char kDrawerSaveFailed[] = "CashDrawer failed to save";
constexpr char kKeyNotSaved[] = " cannot be saved";  // save failure: key path +
constexpr char kNoExportFolder[] = "Failed to create a new export folder";
constexpr char kExportPathTooLong[] = "The export folder path is too long";
constexpr char kCopyFailed[] = "Failed to copy ";                               // + file name
constexpr char kRequiredFileMissing[] = " is missing from the program folder";  // file name +
constexpr char kIndexWriteFailed[] = "Failed to write ExportInfo.ini";

constexpr char kRestoreSuccess[] = "Restore Successfully !!!";
constexpr char kIniMissing[] = "Exported ini file is not exist";
constexpr char kIniDamaged[] = "Exported ini file is damaged";
constexpr char kAnotherImportRunning[] = "Another import is running";
constexpr char kNoPrinterHive[] = "There is no exported printer file.";
constexpr char kNoDrawerHive[] = "There is no exported drawer file.";
constexpr char kPrinterCreateKey[] = "Failed to CreateKey for printer";
constexpr char kDrawerCreateKey[] = "Failed to CreateKey for drawer";
constexpr char kPrinterRestore[] = "Failed to restore printer";
constexpr char kDrawerRestore[] = "Failed to restore drawer";
constexpr char kLibraryRegister[] = "SCO Register failed !!!";
constexpr char kPrinterControlRegister[] = "Printer CCO Register failed !!!";
constexpr char kDrawerControlRegister[] = "Drawer CCO Register failed !!!";
constexpr char kUtilityRegister[] = "Utility Register failed !!!";
constexpr char kImportPathTooLong[] = "The import file path is too long";
constexpr char kProgramFolderTooLong[] = "The program folder path could not be read in full";
}  // namespace text

}  // namespace tool
