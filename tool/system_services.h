#pragma once
// The machine as the export and import see it: privileges, class keys and hive files, files and
// folders, the index file and self-registration. One virtual seam per operation, so a test can
// refuse one of them while everything else stays real.
#include <windows.h>

#include <string>

namespace tool {

class SystemServices {
 public:
  virtual ~SystemServices() = default;

  // Each false when the privilege is not enabled afterwards, also when the token lacks it.
  virtual bool EnableBackupPrivilege();
  // Loading a hive needs both the restore and the backup privilege.
  virtual bool EnableRestorePrivilege();

  // HKEY_LOCAL_MACHINE subkeys.
  virtual bool ClassKeyReadable(const char* subkey);
  virtual bool OpenOrCreateClassKey(const char* subkey);
  // 0 saved, -1 the key cannot be opened for reading, -2 the save failed.
  virtual int SaveRegistryKey(const char* subkey, const std::string& file);
  // 0 restored, -1 the key can be neither opened nor created, -2 the hive did not load or the
  // key does not equal it afterwards.
  virtual int RestoreRegistryKey(const char* subkey, const std::string& file);

  // True only for a file (a folder is not one).
  virtual bool FileExists(const std::string& path);
  // False when the folder exists already or cannot be made; *existed tells which.
  virtual bool CreateNewFolder(const std::string& path, bool* existed);
  virtual bool CopyFileTo(const std::string& from, const std::string& to);
  virtual bool WriteIndexFile(const std::string& path, bool printer, bool drawer);
  // The value of one key of the index file's section (at most 31 characters; "" when absent).
  virtual std::string ReadIndexValue(const std::string& path, const char* key);

  // 0 registered, -2 the file does not load, -3 no DllRegisterServer, -4 it returned a failure.
  virtual int RegisterServerFile(const std::string& path);
};

}  // namespace tool
