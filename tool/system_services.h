#pragma once
// The machine as the export and import see it: privileges, class keys and hive files, files and
// folders, the index file and self-registration. One virtual seam per operation, so a test can
// refuse one of them while everything else stays real.
#include <windows.h>

#include <string>

namespace tool {

// Where the import keeps a class key's old contents aside until the new ones are in (one subkey
// per class, named as the class): outside ServiceOPOS, so that no reader takes it for a device
// class. A copy counts as complete only once this key also holds a value named as the class,
// written after the copy was compared and before the class key is touched. The copies stay until
// every class of the import is replaced; then the value "Committed" is written, and the copies
// dropped. So at the start of an import, with no other import running (the import lock), what is
// found here was left by a run that ended half way: without "Committed", each complete copy is
// put back (both classes, whichever the new import selects) and one without its value (being made
// when the run ended, over a class key still whole) is dropped; with it, all are dropped.
constexpr char kBackupParentKey[] = "SOFTWARE\\OLEforRetail\\MigranoBackup";

class SystemServices {
 public:
  SystemServices() = default;
  virtual ~SystemServices();
  SystemServices(const SystemServices&) = delete;
  SystemServices& operator=(const SystemServices&) = delete;

  // One import at a time on the machine: true when this process now holds the import lock (also
  // when a run that held it ended without letting go); false while another import holds it.
  virtual bool TakeImportLock();
  virtual void ReleaseImportLock();

  // Each false when the privilege is not enabled afterwards, also when the token lacks it.
  virtual bool EnableBackupPrivilege();
  // Loading a hive needs both the restore and the backup privilege.
  virtual bool EnableRestorePrivilege();

  // HKEY_LOCAL_MACHINE subkeys.
  virtual bool ClassKeyReadable(const char* subkey);
  virtual bool OpenOrCreateClassKey(const char* subkey);
  // 0 saved, -1 the key cannot be opened for reading, -2 the save failed.
  virtual int SaveRegistryKey(const char* subkey, const std::string& file);
  // The digest of the key's tree as the import will check it (DescribeTree); false when the key
  // cannot be read or holds a link.
  virtual bool ClassKeyDigest(const char* subkey, std::string* digest);
  // 0 restored, -1 the key can be neither opened nor created, -2 not restored: the hive did not
  // load, holds a link, does not match `expectedDigest` (unless that is empty), or could not be
  // put in. On -2 the class key holds what it held before. ReplaceClassKey, then
  // CommitClassKeys.
  virtual int RestoreRegistryKey(const char* subkey, const std::string& file,
                                 const std::string& expectedDigest);
  // RestoreRegistryKey's replacement, with the class key's old contents kept aside (and marked
  // complete) on success, until CommitClassKeys lets them go or RecoverClassKey puts them back.
  virtual int ReplaceClassKey(const char* subkey, const std::string& file,
                              const std::string& expectedDigest);
  // False when the replacements could not be marked final: the copies aside are still there.
  virtual bool CommitClassKeys();
  // Puts back into the class key the complete copy of its old contents kept aside (by this run,
  // or by a run ended half way) unless the replacements were committed; true when there was none
  // or it is back.
  virtual bool RecoverClassKey(const char* subkey);
  // Removes the temporary keys that runs no longer running left loaded under HKEY_LOCAL_MACHINE
  // (a run ended while it checked or restored a settings file leaves one), and their copies of
  // the file in this user's temporary folder.
  virtual void RemoveEndedRunsKeys();
  // True when the hive file is whole by its form, loads, holds no link and matches
  // `expectedDigest` (unless that is empty): what RestoreRegistryKey checks before it changes
  // anything.
  virtual bool SettingsFileAcceptable(const std::string& file, const std::string& expectedDigest);
  // Loads a saved hive file as the import will and checks it against the class key and
  // `expectedDigest`; otherwise *difference names the first key that differs, from the class key
  // ("" for the class key itself or a file that did not load).
  virtual bool SavedFileMatches(const char* subkey, const std::string& file,
                                const std::string& expectedDigest, std::string* difference);
  // The documented restore of a hive file over an open key; true when it reports success.
  virtual bool RestoreKeyFromFile(HKEY target, const std::string& file);
  // Makes `target` a copy of `source`: emptied, copied, compared.
  virtual bool ReplaceKeyContents(HKEY target, HKEY source);

  // True only for a file on disk (a folder or a device such as NUL or CON is not one).
  virtual bool FileExists(const std::string& path);
  // False when the folder exists already or cannot be made; *existed tells which.
  virtual bool CreateNewFolder(const std::string& path, bool* existed);
  virtual bool CopyFileTo(const std::string& from, const std::string& to);
  // What a failed export removes of what it made.
  virtual bool DeleteFileAt(const std::string& path);
  virtual bool RemoveEmptyFolder(const std::string& path);
  // The two flags, then a digest for each class that has one (empty: not written).
  virtual bool WriteIndexFile(const std::string& path, bool printer, bool drawer,
                              const std::string& printerDigest, const std::string& drawerDigest);
  // The value of one key of the index file's section (at most `maxChars` characters, longer
  // values cut; "" when absent). *present, when given, tells an absent key from an empty value.
  virtual std::string ReadIndexValue(const std::string& path, const char* key, size_t maxChars = 31,
                                     bool* present = nullptr);

  // 0 registered, -2 the file does not load, -3 no DllRegisterServer, -4 it returned a failure.
  virtual int RegisterServerFile(const std::string& path);

 private:
  HANDLE importLock_ = nullptr;
};

}  // namespace tool
