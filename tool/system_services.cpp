#include "tool/system_services.h"

#include <objbase.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tool/registry_tree.h"
#include "tool/settings_file_form.h"
#include "tool/settings_layout.h"

namespace tool {
namespace {

// AdjustTokenPrivileges succeeds for a privilege the token does not hold and leaves
// ERROR_NOT_ALL_ASSIGNED: that is a refusal too.
bool EnablePrivilege(const char* name) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    return false;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool enabled = false;
  if (LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
    SetLastError(ERROR_SUCCESS);
    enabled = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
              GetLastError() != ERROR_NOT_ALL_ASSIGNED;
  }
  CloseHandle(token);
  return enabled;
}

// A name under HKEY_LOCAL_MACHINE no other run uses at the same time: the process, the tick count
// when it was named, and a count within the process.
constexpr char kTemporaryHivePrefix[] = "MigranoRestore-";

std::string TemporaryHiveName() {
  static LONG counter = 0;
  char name[64];
  std::snprintf(name, sizeof name, "%s%lu-%lu-%ld", kTemporaryHivePrefix,
                static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(GetTickCount()), InterlockedIncrement(&counter));
  return name;
}

// The process and the tick of a name TemporaryHiveName made; false for any other name.
bool ParseTemporaryHiveName(const std::string& name, DWORD* process, DWORD* tick) {
  const size_t prefix = sizeof kTemporaryHivePrefix - 1;
  if (name.compare(0, prefix, kTemporaryHivePrefix) != 0) return false;
  unsigned long fields[3] = {};
  size_t at = prefix;
  for (int i = 0; i < 3; ++i) {
    const size_t start = at;
    unsigned long long value = 0;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && at - start < 10)
      value = value * 10 + static_cast<unsigned>(name[at++] - '0');
    if (at == start || value > 0xFFFFFFFFull) return false;
    fields[i] = static_cast<unsigned long>(value);
    if (i < 2 && (at >= name.size() || name[at++] != '-')) return false;
  }
  if (at != name.size()) return false;
  *process = fields[0];
  *tick = fields[1];
  return true;
}

// True when the run that named a temporary key is over: no process has its id any more, the one
// that has it has ended, or it started after the key was named (the id went to a new process).
// A process this one may not open counts as running.
bool RunEnded(DWORD processId, DWORD tick) {
  if (processId == GetCurrentProcessId()) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId);
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  FILETIME created, exited, kernel, user, now;
  if (!ended && GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {  // 100 ns
      return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    const ULONGLONG sinceNamed = static_cast<ULONGLONG>(GetTickCount() - tick) * 10000;
    // A second of grace for the two clocks' steps.
    ended = ticks(now) > sinceNamed && ticks(created) > ticks(now) - sinceNamed + 10000000;
  }
  CloseHandle(process);
  return ended;
}

// A read-only file is not deleted: the attribute goes first (a hive copied from a read-only
// package is read-only too).
void DeleteFileEvenReadOnly(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The private copy of a hive file that a temporary key was loaded from; "" when the temporary
// folder's path does not fit.
std::string TemporaryFolder() {
  char folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(sizeof folder, folder);
  return length == 0 || length >= sizeof folder ? "" : folder;
}

std::string TemporaryHiveCopy(const std::string& name) {
  const std::string folder = TemporaryFolder();
  const std::string copy = folder + name + ".hive";
  return !folder.empty() && copy.size() < MAX_PATH - 8 ? copy : "";
}

// Links inside are removed first (unloading a link would delete the key it names), then the hive
// is unloaded, then any key a failed load left behind is deleted, then the copy and the logs the
// system keeps beside it.
void DropTemporaryHive(const std::string& name, const std::string& copy) {
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS,
                    &root) == ERROR_SUCCESS) {
    const bool link = IsLink(root);
    if (!link) RemoveLinks(root);
    RegCloseKey(root);
    if (link) DeleteTreeNoFollow(HKEY_LOCAL_MACHINE, Wide(name).c_str());
  }
  RegUnLoadKeyA(HKEY_LOCAL_MACHINE, name.c_str());
  DeleteTreeNoFollow(HKEY_LOCAL_MACHINE, Wide(name).c_str());
  if (copy.empty()) return;
  for (const char* suffix : {"", ".LOG", ".LOG1", ".LOG2"}) DeleteFileEvenReadOnly(copy + suffix);
}

std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
    bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

// A private copy of a hive file in the temporary folder, judged by its form, loaded under a
// temporary name of HKEY_LOCAL_MACHINE, opened without following a link, and gone again on every
// path (DropTemporaryHive). A copy, because a loaded hive file is held open by the system (the
// documented restore must still read the file) and is written back to (the package's file stays
// as it came); the copy is what is judged, so the file cannot change between the two.
class TemporaryHive {
 public:
  explicit TemporaryHive(const std::string& file) : name_(TemporaryHiveName()) {
    copy_ = TemporaryHiveCopy(name_);
    if (copy_.empty() || !CopyFileA(file.c_str(), copy_.c_str(), FALSE)) {
      copy_.clear();
      return;
    }
    SetFileAttributesA(copy_.c_str(), FILE_ATTRIBUTE_NORMAL);  // the copy takes the file's
    if (!SettingsFileWhole(ReadWholeFile(copy_))) return;
    if (RegLoadKeyA(HKEY_LOCAL_MACHINE, name_.c_str(), copy_.c_str()) == ERROR_SUCCESS &&
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, name_.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, &key_) !=
            ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~TemporaryHive() {
    if (key_) RegCloseKey(key_);
    if (!copy_.empty()) DropTemporaryHive(name_, copy_);
  }
  TemporaryHive(const TemporaryHive&) = delete;
  TemporaryHive& operator=(const TemporaryHive&) = delete;

  HKEY Key() const { return key_; }

 private:
  std::string name_;
  std::string copy_;  // empty when there is none
  HKEY key_ = nullptr;
};

bool Acceptable(const TemporaryHive& hive, const std::string& expectedDigest) {
  TreeFacts facts;
  return hive.Key() && DescribeTree(hive.Key(), &facts) && !facts.hasLink &&
         (expectedDigest.empty() || facts.digest == expectedDigest);
}

bool CopyTree(HKEY target, HKEY source) {
  return EmptyKey(target) && CopyKeyTree(source, target) && KeysEqual(source, target);
}

std::string ClassName(const char* subkey) {
  const std::string path = subkey;
  return path.substr(path.find_last_of('\\') + 1);
}

std::string BackupKeyPath(const char* subkey) {
  return std::string(kBackupParentKey) + "\\" + ClassName(subkey);
}

// The value that says the class's copy aside is whole; flushed before the class key is touched.
bool MarkBackupComplete(const char* subkey) {
  HKEY parent = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBackupParentKey, 0, KEY_SET_VALUE, &parent) !=
      ERROR_SUCCESS)
    return false;
  const DWORD complete = 1;
  const bool marked =
      RegSetValueExA(parent, ClassName(subkey).c_str(), 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&complete), sizeof complete) == ERROR_SUCCESS;
  RegFlushKey(parent);
  RegCloseKey(parent);
  return marked;
}

bool BackupValueSet(const char* name) {
  DWORD value = 0, size = sizeof value;
  return RegGetValueA(HKEY_LOCAL_MACHINE, kBackupParentKey, name, RRF_RT_REG_DWORD, nullptr, &value,
                      &size) == ERROR_SUCCESS &&
         value == 1;
}

bool BackupComplete(const char* subkey) { return BackupValueSet(ClassName(subkey).c_str()); }

// Written once every class of an import is replaced, before the copies are dropped: from then on
// none of them is put back.
constexpr char kCommittedValue[] = "Committed";

bool SetCommitted(bool committed) {
  HKEY parent = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBackupParentKey, 0, KEY_SET_VALUE, &parent) !=
      ERROR_SUCCESS)
    return !committed;
  const DWORD one = 1;
  const bool set =
      committed ? RegSetValueExA(parent, kCommittedValue, 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&one), sizeof one) == ERROR_SUCCESS
                : RegDeleteValueA(parent, kCommittedValue) != ERROR_ACCESS_DENIED;
  RegFlushKey(parent);
  RegCloseKey(parent);
  return set;
}

// The mark goes first: a run ended after it leaves a copy that counts as partial, over a class
// key that is whole.
void DeleteBackup(const char* subkey) {
  HKEY parent = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBackupParentKey, 0, KEY_SET_VALUE, &parent) ==
      ERROR_SUCCESS) {
    RegDeleteValueA(parent, ClassName(subkey).c_str());
    RegCloseKey(parent);
  }
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, BackupKeyPath(subkey).c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kBackupParentKey);  // only when no other class's copy is left
}

// True when no copy was left, or only a partial or committed one (dropped), or the whole one is
// back in the class key.
bool PutBackLeftover(const char* subkey, HKEY target) {
  HKEY leftover = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, BackupKeyPath(subkey).c_str(), 0, KEY_READ, &leftover) !=
      ERROR_SUCCESS)
    return true;
  bool back = true;
  if (BackupComplete(subkey) && !BackupValueSet(kCommittedValue))
    back = CopyTree(target, leftover);
  RegCloseKey(leftover);
  if (back) DeleteBackup(subkey);
  return back;
}

}  // namespace

SystemServices::~SystemServices() { ReleaseImportLock(); }

// A named mutex: the system lets go of it when its holder ends, however it ends, and the next
// taker is told (WAIT_ABANDONED) and holds it.
bool SystemServices::TakeImportLock() {
  if (importLock_) return true;
  HANDLE lock = CreateMutexW(nullptr, FALSE, L"Global\\MigranoImport");
  if (!lock) return false;
  const DWORD taken = WaitForSingleObject(lock, 0);
  if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
    CloseHandle(lock);
    return false;
  }
  importLock_ = lock;
  return true;
}

void SystemServices::ReleaseImportLock() {
  if (!importLock_) return;
  ReleaseMutex(importLock_);
  CloseHandle(importLock_);
  importLock_ = nullptr;
}

bool SystemServices::EnableBackupPrivilege() { return EnablePrivilege("SeBackupPrivilege"); }

bool SystemServices::EnableRestorePrivilege() {
  return EnablePrivilege("SeRestorePrivilege") && EnablePrivilege("SeBackupPrivilege");
}

bool SystemServices::ClassKeyReadable(const char* subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool SystemServices::OpenOrCreateClassKey(const char* subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS &&
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_CREATE_SUB_KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

int SystemServices::SaveRegistryKey(const char* subkey, const std::string& file) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  const LONG rc = RegSaveKeyExA(key, file.c_str(), nullptr, REG_LATEST_FORMAT);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : -2;
}

bool SystemServices::ClassKeyDigest(const char* subkey, std::string* digest) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  TreeFacts facts;
  const bool described = DescribeTree(key, &facts) && !facts.hasLink;
  RegCloseKey(key);
  if (described) *digest = facts.digest;
  return described;
}

bool SystemServices::RecoverClassKey(const char* subkey) {
  HKEY probe = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, BackupKeyPath(subkey).c_str(), 0, KEY_READ, &probe) !=
      ERROR_SUCCESS)
    return true;
  RegCloseKey(probe);
  HKEY target = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &target, nullptr) != ERROR_SUCCESS)
    return false;
  const bool recovered = PutBackLeftover(subkey, target);
  RegFlushKey(target);
  RegCloseKey(target);
  return recovered;
}

void SystemServices::RemoveEndedRunsKeys() {
  std::vector<std::string> ended;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(HKEY_LOCAL_MACHINE, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    DWORD process = 0, tick = 0;
    if (ParseTemporaryHiveName(std::string(name, length), &process, &tick) &&
        RunEnded(process, tick))
      ended.emplace_back(name, length);
  }
  for (const std::string& name : ended) DropTemporaryHive(name, TemporaryHiveCopy(name));

  // Copies whose key was already gone when their run ended.
  const std::string folder = TemporaryFolder();
  if (folder.empty()) return;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + kTemporaryHivePrefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> files;
  do {
    const std::string file = found.cFileName;
    DWORD process = 0, tick = 0;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        ParseTemporaryHiveName(file.substr(0, file.find('.')), &process, &tick) &&
        RunEnded(process, tick))
      files.push_back(folder + file);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  for (const std::string& file : files) DeleteFileEvenReadOnly(file);
}

bool SystemServices::SettingsFileAcceptable(const std::string& file,
                                            const std::string& expectedDigest) {
  TemporaryHive hive(file);
  return Acceptable(hive, expectedDigest);
}

bool SystemServices::RestoreKeyFromFile(HKEY target, const std::string& file) {
  return RegRestoreKeyA(target, file.c_str(), REG_FORCE_RESTORE) == ERROR_SUCCESS;
}

bool SystemServices::ReplaceKeyContents(HKEY target, HKEY source) {
  return CopyTree(target, source);
}

// The hive is loaded beside the class key and checked before anything changes: it must hold no
// link and, when the export recorded one, load into exactly the tree whose digest it recorded
// (a file cut short or altered loads in part, or not at all). The class key's contents are then
// kept aside, the documented restore runs, and when it reports success but the key does not match
// the file, the key is made a copy of the loaded hive. Whatever fails, the old contents go back.
int SystemServices::RestoreRegistryKey(const char* subkey, const std::string& file,
                                       const std::string& expectedDigest) {
  const int result = ReplaceClassKey(subkey, file, expectedDigest);
  if (result != 0 || CommitClassKeys()) return result;
  RecoverClassKey(subkey);
  return -2;
}

int SystemServices::ReplaceClassKey(const char* subkey, const std::string& file,
                                    const std::string& expectedDigest) {
  HKEY target = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_ALL_ACCESS, &target) != ERROR_SUCCESS &&
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &target, nullptr) != ERROR_SUCCESS)
    return -1;
  const std::string backupPath = BackupKeyPath(subkey);
  const int result = [&] {
    if (!PutBackLeftover(subkey, target)) return -2;
    TemporaryHive hive(file);
    if (!Acceptable(hive, expectedDigest)) return -2;

    // A mark without its copy would vouch for the copy made next; a commit mark left over would
    // keep it from being put back.
    DeleteBackup(subkey);
    if (!SetCommitted(false)) return -2;
    HKEY backup = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, backupPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &backup, nullptr) != ERROR_SUCCESS)
      return -2;
    if (!CopyTree(backup, target) || !MarkBackupComplete(subkey)) {
      RegCloseKey(backup);
      DeleteBackup(subkey);
      return -2;
    }
    bool restored = false;
    if (RestoreKeyFromFile(target, file)) {
      if (KeysEqual(hive.Key(), target)) {
        restored = true;
      } else if (KeysEqual(backup, target)) {
        restored = ReplaceKeyContents(target, hive.Key());
      }
    }
    const bool putBack = !restored && CopyTree(target, backup);
    RegCloseKey(backup);
    // Replaced: kept until the import commits. Failed: kept only when the old contents could not
    // be put back, for the next import to put back.
    if (putBack) DeleteBackup(subkey);
    return restored ? 0 : -2;
  }();
  RegFlushKey(target);
  RegCloseKey(target);
  return result;
}

bool SystemServices::CommitClassKeys() {
  if (!SetCommitted(true)) return false;
  for (const char* subkey : {kPrinterClassKey, kDrawerClassKey}) DeleteBackup(subkey);
  SetCommitted(false);
  return true;
}

bool SystemServices::SavedFileMatches(const char* subkey, const std::string& file,
                                      const std::string& expectedDigest, std::string* difference) {
  difference->clear();
  TemporaryHive hive(file);
  if (Acceptable(hive, expectedDigest)) return true;
  HKEY key = nullptr;
  std::wstring path;
  if (hive.Key() && RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    FirstDifference(key, hive.Key(), &path);
    RegCloseKey(key);
  }
  char ansi[1024] = {};
  if (!path.empty())
    WideCharToMultiByte(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), ansi,
                        sizeof ansi - 1, nullptr, nullptr);
  *difference = ansi;
  return false;
}

// GetFileAttributes answers for a device name too (NUL, CON): only a disk file counts.
bool SystemServices::FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  return disk;
}

bool SystemServices::CreateNewFolder(const std::string& path, bool* existed) {
  *existed = false;
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  *existed = GetLastError() == ERROR_ALREADY_EXISTS;
  return false;
}

bool SystemServices::CopyFileTo(const std::string& from, const std::string& to) {
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

bool SystemServices::DeleteFileAt(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

bool SystemServices::RemoveEmptyFolder(const std::string& path) {
  return RemoveDirectoryA(path.c_str()) != 0;
}

bool SystemServices::WriteIndexFile(const std::string& path, bool printer, bool drawer,
                                    const std::string& printerDigest,
                                    const std::string& drawerDigest) {
  bool written =
      WritePrivateProfileStringA(kIndexSection, kIndexPrinterKey, printer ? "1" : "0",
                                 path.c_str()) &&
      WritePrivateProfileStringA(kIndexSection, kIndexDrawerKey, drawer ? "1" : "0", path.c_str());
  if (written && !printerDigest.empty())
    written = WritePrivateProfileStringA(kIndexSection, kIndexPrinterDigestKey,
                                         printerDigest.c_str(), path.c_str());
  if (written && !drawerDigest.empty())
    written = WritePrivateProfileStringA(kIndexSection, kIndexDrawerDigestKey, drawerDigest.c_str(),
                                         path.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());  // flush the profile cache
  return written;
}

std::string SystemServices::ReadIndexValue(const std::string& path, const char* key,
                                           size_t maxChars, bool* present) {
  std::string value(maxChars + 1, '\0');
  GetPrivateProfileStringA(kIndexSection, key, "", &value[0], static_cast<DWORD>(value.size()),
                           path.c_str());
  if (present) {
    // The section's key names, each ended by a zero, the list by a second one; read whole.
    std::vector<char> names(1024);
    for (;;) {
      const DWORD length = GetPrivateProfileStringA(kIndexSection, nullptr, "", names.data(),
                                                    static_cast<DWORD>(names.size()), path.c_str());
      if (length + 2 < names.size()) break;
      names.assign(names.size() * 2, '\0');
    }
    *present = false;
    for (const char* name = names.data(); *name; name += std::strlen(name) + 1)
      if (lstrcmpiA(name, key) == 0) *present = true;
  }
  return value.c_str();
}

// Loaded by full path, with the library's own folder first for its dependencies; OLE is up while
// it registers.
int SystemServices::RegisterServerFile(const std::string& path) {
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return -2;
  using Entry = HRESULT(STDAPICALLTYPE*)();
  auto entry = reinterpret_cast<Entry>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllRegisterServer")));
  if (!entry) {
    FreeLibrary(library);
    return -3;
  }
  const HRESULT ole = OleInitialize(nullptr);
  const HRESULT result = entry();
  if (SUCCEEDED(ole)) OleUninitialize();
  FreeLibrary(library);
  return FAILED(result) ? -4 : 0;
}

}  // namespace tool
