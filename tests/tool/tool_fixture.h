#pragma once
// What the Migrano tests set up and read back: scratch folders holding a package (stub libraries
// under the real names), the two OPOS class keys, and the stub libraries' registration log.
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// A folder of its own under the temporary folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // With a trailing backslash.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// The folder of the running test program (where the build puts Migrano.exe and the stub).
std::string TestProgramFolder();
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
void CopyInto(const std::string& from, const std::string& to);
// Names of the files (not folders) directly in `folder`.
std::set<std::string> FilesIn(const std::string& folder);
// Names of the folders directly in `folder`.
std::set<std::string> FoldersIn(const std::string& folder);
void RemoveTree(const std::string& path);

// A package as an export would find it: the stub under every library and control name, the
// program (`program`: a copy of Migrano.exe, or any file), the inf files and utilities.
void PopulatePackage(const std::string& folder, bool realProgram = false);
extern const std::vector<std::string> kOptionalPackageFiles;

// The class keys under HKLM\SOFTWARE\OLEforRetail\ServiceOPOS.
extern const char kPrinterKey[];
extern const char kDrawerKey[];
// An alias value on the class key and two devices with default, REG_SZ, REG_DWORD, REG_BINARY
// values and a nested subkey.
void SeedClassKey(const char* classKey);
void DeleteKeyTree(const char* path);
void SetString(const std::string& path, const char* name, const std::string& value);

// Everything under a key: "sub\path|value name" -> type and bytes.
using RegistrySnapshot = std::map<std::string, std::pair<DWORD, std::string>>;
RegistrySnapshot Snapshot(const char* path);
bool KeyExists(const std::string& path);
// Keys directly under HKEY_LOCAL_MACHINE whose names begin with `prefix`.
std::vector<std::string> KeysUnderMachine(const std::string& prefix);

// The stub libraries' log and results.
void ResetStubs();
void SetStubResult(const std::string& fileName, HRESULT result);
std::string StubLog();
