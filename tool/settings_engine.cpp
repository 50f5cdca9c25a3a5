#include "tool/settings_engine.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace tool {
namespace {

bool Fail(ResultSink& sink, const std::string& message) {
  sink.Show(ResultState::Failure, message);
  return false;
}

int FailImport(ResultSink& sink, int code, const char* message) {
  sink.Show(ResultState::Failure, message);
  return code;
}

// The first folder name of the stamp that did not exist, created; "" when none could be made
// (an error other than "exists", or all 99 numbered names taken), so that nothing of an earlier
// export is ever written over.
std::string CreateExportFolder(const std::string& base, SystemServices& system) {
  for (int number = 0; number <= kMaxFolderNumber; ++number) {
    const std::string folder = NumberedFolder(base, number);
    bool existed = false;
    if (system.CreateNewFolder(folder, &existed)) return folder;
    if (!existed) return "";
  }
  return "";
}

// Held for one import or export: another import on the machine meanwhile is refused, and an
// export never saves a class key an import is replacing.
class ImportLock {
 public:
  explicit ImportLock(SystemServices& system) : system_(system), held_(system.TakeImportLock()) {}
  ~ImportLock() {
    if (held_) system_.ReleaseImportLock();
  }
  ImportLock(const ImportLock&) = delete;
  ImportLock& operator=(const ImportLock&) = delete;
  bool Held() const { return held_; }

 private:
  SystemServices& system_;
  bool held_;
};

// What an import or export shows, kept until the import lock is let go.
class HeldMessages : public ResultSink {
 public:
  void Show(ResultState state, const std::string& message) override {
    messages_.emplace_back(state, message);
  }
  void ShowTo(ResultSink& sink) const {
    for (const auto& message : messages_) sink.Show(message.first, message.second);
  }

 private:
  std::vector<std::pair<ResultState, std::string>> messages_;
};

}  // namespace

LocalTime SystemLocalTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

namespace {

bool ExportHoldingTheLock(const ExportOptions& options, const std::string& toolFolder,
                          const Clock& clock, SystemServices& system, ResultSink& sink,
                          std::string* exportFolder) {
  // A class key an ended import left half replaced goes back first: saved as it stands, it would
  // make a package that imports with success and loses settings.
  if (!system.RecoverClassKey(kPrinterClassKey)) return Fail(sink, text::kPrinterRestore);
  if (!system.RecoverClassKey(kDrawerClassKey)) return Fail(sink, text::kDrawerRestore);
  if (options.printer && !system.ClassKeyReadable(kPrinterClassKey))
    return Fail(sink, text::kPrinterCannotExport);
  if (options.drawer && !system.ClassKeyReadable(kDrawerClassKey))
    return Fail(sink, text::kDrawerCannotExport);

  // Every path of the export must fit, for the last numbered name and the longest file name.
  std::string base, longest;
  if (!JoinPath(toolFolder, FormatStamp(clock()), &base) ||
      !JoinPath(NumberedFolder(base, kMaxFolderNumber), std::string(LongestExportFileName(), 'x'),
                &longest))
    return Fail(sink, text::kExportPathTooLong);

  // A package without its libraries or the program could not be imported anywhere.
  const std::vector<ExportFile> files = FilesToCopy(options);
  for (const ExportFile& file : files) {
    std::string source;
    if (file.required && (!JoinPath(toolFolder, file.name, &source) || !system.FileExists(source)))
      return Fail(sink, file.name + std::string(text::kRequiredFileMissing));
  }

  const std::string folder = CreateExportFolder(base, system);
  if (folder.empty()) return Fail(sink, text::kNoExportFolder);
  if (exportFolder) *exportFolder = folder;
  // A failed export takes away what it made: the folder is new, so every file of the export's
  // names in it is the export's own.
  const auto failRemovingFolder = [&](const std::string& message) {
    std::string file;
    for (const char* name : {kPrinterHiveFile, kDrawerHiveFile, kIndexFile})
      if (JoinPath(folder, name, &file)) system.DeleteFileAt(file);
    for (const ExportFile& copied : files)
      if (JoinPath(folder, copied.name, &file)) system.DeleteFileAt(file);
    system.RemoveEmptyFolder(folder);
    return Fail(sink, message);
  };

  // Loading the saved file back, to check it as the import will, needs the restore privilege too.
  if (!system.EnableBackupPrivilege() || !system.EnableRestorePrivilege())
    return failRemovingFolder(text::kFailedToEnable);
  // The digest is taken before and after the save: a key that changed meanwhile might not match
  // its file, and the import would refuse it. The file is then loaded back: a key the system does
  // not save (a volatile one) would make a package that never imports.
  std::string path, printerDigest, drawerDigest;
  const struct {
    bool wanted;
    const char* classKey;
    const char* hiveFile;
    const char* failure;
    std::string* digest;
  } saves[] = {
      {options.printer, kPrinterClassKey, kPrinterHiveFile, text::kPrinterSaveFailed,
       &printerDigest},
      {options.drawer, kDrawerClassKey, kDrawerHiveFile, text::kDrawerSaveFailed, &drawerDigest},
  };
  for (const auto& c : saves) {
    if (!c.wanted) continue;
    std::string after, difference;
    if (!JoinPath(folder, c.hiveFile, &path) || !system.ClassKeyDigest(c.classKey, c.digest) ||
        system.SaveRegistryKey(c.classKey, path) < 0 ||
        !system.ClassKeyDigest(c.classKey, &after) || after != *c.digest)
      return failRemovingFolder(c.failure);
    if (!system.SavedFileMatches(c.classKey, path, *c.digest, &difference))
      return failRemovingFolder(difference.empty() ? std::string(c.failure)
                                                   : c.failure + std::string(": ") + difference +
                                                         text::kKeyNotSaved);
  }
  if (!JoinPath(folder, kIndexFile, &path) ||
      !system.WriteIndexFile(path, options.printer, options.drawer, printerDigest, drawerDigest))
    return failRemovingFolder(text::kIndexWriteFailed);

  // Optional files that are not there are passed over; a copy of a file that is there must work.
  for (const ExportFile& file : files) {
    std::string source, target;
    if (!JoinPath(toolFolder, file.name, &source) || !JoinPath(folder, file.name, &target))
      return failRemovingFolder(text::kExportPathTooLong);
    if (!system.FileExists(source)) continue;
    if (!system.CopyFileTo(source, target))
      return failRemovingFolder(text::kCopyFailed + std::string(file.name));
  }
  sink.Show(ResultState::Success, text::kSaveSuccess);
  return true;
}

}  // namespace

bool ExportSettings(const ExportOptions& options, const std::string& toolFolder, const Clock& clock,
                    SystemServices& system, ResultSink& sink, std::string* exportFolder) {
  HeldMessages held;
  bool exported = false;
  {
    const ImportLock lock(system);
    exported = lock.Held() ? ExportHoldingTheLock(options, toolFolder, clock, system, held,
                                                  exportFolder)
                           : Fail(held, text::kAnotherImportRunning);
  }
  held.ShowTo(sink);
  return exported;
}

int ImportSettings(const ImportRequest& request, const std::string& toolFolder,
                   SystemServices& system, ResultSink& sink) {
  // A control object the import will register must be in the package before any class key is
  // replaced: found missing only at its registration, it failed an import that had already
  // restored everything. (A missing library still fails at its turn, after the ones before it.)
  const struct {
    const char* file;
    bool wanted;
    int code;
    const char* message;
  } controls[] = {
      {kPrinterControl, request.printer, kPrinterControlRegisterFailed,
       text::kPrinterControlRegister},
      {kDrawerControl, request.drawer, kDrawerControlRegisterFailed, text::kDrawerControlRegister},
      {kUtilityControl, request.registerUtility, kUtilityRegisterFailed, text::kUtilityRegister},
  };
  for (const auto& control : controls) {
    std::string file;
    if (control.wanted && !(JoinPath(toolFolder, control.file, &file) && system.FileExists(file)))
      return FailImport(sink, control.code, control.message);
  }

  if (request.printer && !system.OpenOrCreateClassKey(kPrinterClassKey))
    return FailImport(sink, kPrinterKeyFailed, text::kPrinterCreateKey);
  if (request.drawer && !system.OpenOrCreateClassKey(kDrawerClassKey))
    return FailImport(sink, kDrawerKeyFailed, text::kDrawerCreateKey);
  if (!system.EnableRestorePrivilege())
    return FailImport(sink, kRestorePrivilegeFailed, text::kFailedToEnable);
  system.RemoveEndedRunsKeys();

  // Every selected file is checked before any class key is replaced, so that a refused file
  // leaves both class keys as they were.
  const struct {
    bool wanted;
    const char* classKey;
    const char* hiveFile;
    const std::string& digest;
    int code;
    const char* message;
  } classes[] = {
      {request.printer, kPrinterClassKey, kPrinterHiveFile, request.printerDigest,
       kPrinterRestoreFailed, text::kPrinterRestore},
      {request.drawer, kDrawerClassKey, kDrawerHiveFile, request.drawerDigest, kDrawerRestoreFailed,
       text::kDrawerRestore},
  };
  std::string path;
  for (const auto& c : classes) {
    if (!c.wanted) continue;
    if (!JoinPath(toolFolder, c.hiveFile, &path))
      return FailImport(sink, kImportPathTooLong, text::kImportPathTooLong);
    if (request.digestsRefused || !system.SettingsFileAcceptable(path, c.digest))
      return FailImport(sink, c.code, c.message);
  }
  // Both or neither: a class replaced goes back when a later one fails, or when the replacements
  // cannot be made final (a failure of the last).
  std::vector<const char*> replaced;
  const auto putBackAndFail = [&](int code, const char* message) {
    for (const char* classKey : replaced) system.RecoverClassKey(classKey);
    return FailImport(sink, code, message);
  };
  int lastCode = kImportDone;
  const char* lastMessage = nullptr;
  for (const auto& c : classes) {
    if (!c.wanted) continue;
    if (!JoinPath(toolFolder, c.hiveFile, &path) ||
        system.ReplaceClassKey(c.classKey, path, c.digest) < 0)
      return putBackAndFail(c.code, c.message);
    replaced.push_back(c.classKey);
    lastCode = c.code;
    lastMessage = c.message;
  }
  if (!replaced.empty() && !system.CommitClassKeys()) return putBackAndFail(lastCode, lastMessage);

  struct Registration {
    const char* file;
    bool wanted;
    int code;
    const char* message;
  };
  std::vector<Registration> registrations;
  for (const char* library : kServiceLibraries)
    registrations.push_back({library, true, kLibraryRegisterFailed, text::kLibraryRegister});
  registrations.push_back({kPrinterControl, request.printer, kPrinterControlRegisterFailed,
                           text::kPrinterControlRegister});
  registrations.push_back(
      {kDrawerControl, request.drawer, kDrawerControlRegisterFailed, text::kDrawerControlRegister});
  registrations.push_back(
      {kUtilityControl, request.registerUtility, kUtilityRegisterFailed, text::kUtilityRegister});
  for (const Registration& registration : registrations) {
    if (!registration.wanted) continue;
    if (!JoinPath(toolFolder, registration.file, &path) || system.RegisterServerFile(path) != 0)
      return FailImport(sink, registration.code, registration.message);
  }
  return kImportDone;
}

namespace {


// The longest name the import looks for in the package: a folder too deep for it is refused as
// a whole, not taken for a package that lacks that file.
size_t LongestImportFileName() {
  size_t longest = 0;
  for (const char* name : {kIndexFile, kPrinterHiveFile, kDrawerHiveFile, kPrinterControl,
                           kDrawerControl, kUtilityControl})
    longest = std::max(longest, std::string(name).size());
  for (const char* library : kServiceLibraries)
    longest = std::max(longest, std::string(library).size());
  return longest;
}

bool ReadIndexFlag(SystemServices& system, const std::string& iniPath, const char* key,
                   bool* selected) {
  bool present = false;
  const std::string value = system.ReadIndexValue(iniPath, key, 31, &present);
  return ParseIndexFlag(present, value, selected);
}


// ImportFromFolder's work, under the import lock.
int ImportHoldingTheLock(const std::string& toolFolder, const std::string& iniName,
                         bool registerUtility, SystemServices& system, ResultSink& sink) {
  // What a run ended half way left aside goes back first, for both classes, whatever this import
  // selects or however it ends.
  if (!system.RecoverClassKey(kPrinterClassKey))
    return FailImport(sink, kPrinterRestoreFailed, text::kPrinterRestore);
  if (!system.RecoverClassKey(kDrawerClassKey))
    return FailImport(sink, kDrawerRestoreFailed, text::kDrawerRestore);

  std::string iniPath;
  if (!JoinPath(toolFolder, std::string(LongestImportFileName(), 'x'), &iniPath) ||
      !JoinPath(toolFolder, iniName, &iniPath))
    return FailImport(sink, kImportPathTooLong, text::kImportPathTooLong);

  // An empty name would name the folder itself: only a file counts.
  if (iniName.empty() || !system.FileExists(iniPath))
    return FailImport(sink, kImportFilesMissing, text::kIniMissing);

  // A damaged index (a flag that is neither 0 nor 1, or missing, a record for a class it does
  // not select) would drop a class silently: it is refused.
  ImportRequest request;
  if (!ReadIndexFlag(system, iniPath, kIndexPrinterKey, &request.printer) ||
      !ReadIndexFlag(system, iniPath, kIndexDrawerKey, &request.drawer))
    return FailImport(sink, kImportFilesMissing, text::kIniDamaged);
  request.registerUtility = registerUtility;
  DigestRecord records[2];
  const std::pair<const char*, std::string*> recordKeys[2] = {
      {kIndexPrinterDigestKey, &request.printerDigest},
      {kIndexDrawerDigestKey, &request.drawerDigest}};
  for (int i = 0; i < 2; ++i) {
    bool present = false;
    // One character more than a digest, so that a longer value is not cut into a valid one.
    const std::string value =
        system.ReadIndexValue(iniPath, recordKeys[i].first, kDigestChars + 1, &present);
    records[i] = ParseDigestRecord(present, value, recordKeys[i].second);
    if (records[i] == DigestRecord::Malformed) request.digestsRefused = true;
  }
  if ((!request.printer && records[0] != DigestRecord::Absent) ||
      (!request.drawer && records[1] != DigestRecord::Absent))
    return FailImport(sink, kImportFilesMissing, text::kIniDamaged);
  // An export records the digest of every class it saved, or (an older one) of none.
  if (request.printer && request.drawer &&
      (records[0] == DigestRecord::Absent) != (records[1] == DigestRecord::Absent))
    request.digestsRefused = true;

  std::string hive;
  if (request.printer &&
      !(JoinPath(toolFolder, kPrinterHiveFile, &hive) && system.FileExists(hive)))
    return FailImport(sink, kImportFilesMissing, text::kNoPrinterHive);
  if (request.drawer && !(JoinPath(toolFolder, kDrawerHiveFile, &hive) && system.FileExists(hive)))
    return FailImport(sink, kImportFilesMissing, text::kNoDrawerHive);

  return ImportSettings(request, toolFolder, system, sink);
}

}  // namespace

int ImportFromFolder(const std::string& toolFolder, const std::string& iniName,
                     bool registerUtility, bool showSuccess, SystemServices& system,
                     ResultSink& sink) {
  // A message waits for OK; the lock must not wait with it, or a failed run left on screen would
  // hold off every later import.
  HeldMessages held;
  int result = kImportDone;
  {
    const ImportLock lock(system);
    result = lock.Held()
                 ? ImportHoldingTheLock(toolFolder, iniName, registerUtility, system, held)
                 : FailImport(held, kAnotherImportRunning, text::kAnotherImportRunning);
  }
  held.ShowTo(sink);
  if (result == kImportDone && showSuccess) sink.Show(ResultState::Success, text::kRestoreSuccess);
  return result;
}

}  // namespace tool
