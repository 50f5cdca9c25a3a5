/*
 * Test helpers for files and the machine registry. ScratchFolder makes a folder under the
 * temporary folder that is unique per process and per instance, and removes it recursively both on
 * construction and on destruction, using the same enumeration that FilesIn and FoldersIn expose.
 * PopulatePackage fills a folder with copies of one stub library under each library and control
 * name, plus other files. The stub records each registration in a log value under a test key,
 * which ResetStubs, SetStubResult and StubLog clear, seed and read. SeedClassKey writes a known
 * class key, and Snapshot flattens any key into a map so a test can compare registry states.
 */
#include "tool_fixture.h"

#include <shlwapi.h>

#include <fstream>
#include <sstream>

const char kPrinterKey[] = "SOFTWARE\\OLEforRetail\\ServiceOPOS\\POSPrinter";
const char kDrawerKey[] = "SOFTWARE\\OLEforRetail\\ServiceOPOS\\CashDrawer";
const std::vector<std::string> kOptionalPackageFiles = {
    "OPOSPOSPrinter.ocx", "OPOSCashDrawer.ocx", "Rimvale.inf", "Hoskar.inf",  "Dunmere.inf",
    "Tessarine.exe",      "Tessaro.exe",        "Lumbrel.ocx", "Lumbrel.exe", "Quorvane.exe"};

namespace {
constexpr char kStubKey[] = "SOFTWARE\\MigranoTests";
// Shared by every ScratchFolder in the process and incremented atomically, so two folders made by
// one process never share a name.
LONG g_scratchCount = 0;
}  // namespace

ScratchFolder::ScratchFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  // For example, the first folder of process 1234 is "<temp>migrano-test-1234-1\"; GetTempPathA
  // returns its folder with a trailing backslash.
  path_ = std::string(temp) + "migrano-test-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(InterlockedIncrement(&g_scratchCount)) + "\\";
  // Clears anything that an earlier process with the same id left behind, before the folder is
  // created.
  RemoveTree(path_);
  CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::string TestProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string full(path);
  // Keeps the trailing backslash so a file name can be appended directly.
  return full.substr(0, full.find_last_of('\\') + 1);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Binary mode and truncation make the file hold exactly `bytes`, with no newline translation.
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void CopyInto(const std::string& from, const std::string& to) {
  // FALSE lets the copy replace an existing file.
  CopyFileA(from.c_str(), to.c_str(), FALSE);
}

namespace {
std::set<std::string> Entries(const std::string& folder, bool wantFolders) {
  std::set<std::string> names;
  WIN32_FIND_DATAA found;
  std::string pattern = folder;
  // Adds the separator only when it is missing, so the folder can be given with or without it.
  if (pattern.back() != '\\') pattern += '\\';
  HANDLE search = FindFirstFileA((pattern + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    // Skipping . and .. keeps RemoveTree from recursing into the folder itself or into its parent.
    if (name == "." || name == "..") continue;
    if (((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == wantFolders)
      names.insert(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}
}  // namespace

std::set<std::string> FilesIn(const std::string& folder) { return Entries(folder, false); }
std::set<std::string> FoldersIn(const std::string& folder) { return Entries(folder, true); }

void RemoveTree(const std::string& path) {
  std::string folder = path;
  // Drops a trailing backslash so joined names get exactly one separator and the folder name suits
  // RemoveDirectoryA.
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  for (const std::string& name : FilesIn(folder)) {
    const std::string file = folder + "\\" + name;
    // Clears read-only and other attributes that would stop DeleteFileA.
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(file.c_str());
  }
  for (const std::string& name : FoldersIn(folder)) RemoveTree(folder + "\\" + name);
  // Runs after the files and subfolders are gone, since only an empty folder can be removed.
  RemoveDirectoryA(folder.c_str());
}

void PopulatePackage(const std::string& folder, bool realProgram) {
  const std::string stub = TestProgramFolder() + "MigranoTestServer.dll";
  // Every library and control name is a copy of the same stub, which tells its copies apart by its
  // own file name when it is registered.
  for (const char* library : {"Serivo.dll", "Parivo.dll", "Usbivo.dll", "Netivo.dll",
                              "OPOSPOSPrinter.ocx", "OPOSCashDrawer.ocx", "Lumbrel.ocx"})
    CopyInto(stub, folder + library);
  if (realProgram) {
    CopyInto(TestProgramFolder() + "Migrano.exe", folder + "Migrano.exe");
  } else {
    // Without realProgram, the file under the program's name holds only the word "program".
    WriteFile(folder + "Migrano.exe", "program");
  }
  // Each remaining file holds its own name as its content.
  for (const char* other : {"Rimvale.inf", "Hoskar.inf", "Dunmere.inf", "Tessarine.exe",
                            "Tessaro.exe", "Lumbrel.exe", "Quorvane.exe"})
    WriteFile(folder + other, other);
}

namespace {

void SetValue(const std::string& path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  // Creates the key and any missing parents; a null name writes the key's default value. Errors
  // are not checked.
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

// Worked example for a seeded class key: the root value becomes "|Front"; key Device1 becomes
// "\Device1" with type 0 and no bytes; its Port value becomes "\Device1|Port"; and its default
// value becomes "\Device1|" with an empty name.
void SnapshotInto(HKEY key, const std::string& prefix, RegistrySnapshot* out) {
  for (DWORD i = 0;; ++i) {
    char name[256];
    BYTE data[1024];
    // Both lengths are reset on each pass because RegEnumValueA overwrites them with what it
    // returned.
    DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
    if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &dataLength) !=
        ERROR_SUCCESS)
      break;
    (*out)[prefix + "|" + std::string(name, nameLength)] = {
        type, std::string(reinterpret_cast<char*>(data), dataLength)};
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    HKEY child = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
      (*out)[prefix + "\\" + name] = {0, ""};  // empty keys count too
      SnapshotInto(child, prefix + "\\" + name, out);
      RegCloseKey(child);
    }
  }
}

}  // namespace

void SetString(const std::string& path, const char* name, const std::string& value) {
  // The size counts the terminating zero, which REG_SZ data carries.
  SetValue(path, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void SeedClassKey(const char* classKey) {
  // Deleting first removes values and keys that a previous test left, so the seeded tree is exact.
  DeleteKeyTree(classKey);
  const std::string root = classKey;
  SetString(root, "Front", "Device1");
  for (const char* device : {"Device1", "Device2"}) {
    const std::string path = root + "\\" + device;
    SetString(path, nullptr, std::string("RecPrinter.POSPrinter.SO"));
    // device[6] is the digit of "Device1" or "Device2": Device1 gets COM1 and 19200 baud, and
    // Device2 gets COM2 and 38400.
    SetString(path, "Port", std::string("COM") + (device[6] == '1' ? "1" : "2"));
    const DWORD baud = device[6] == '1' ? 19200 : 38400;
    SetValue(path, "BaudRate", REG_DWORD, &baud, sizeof baud);
    // The last logo byte is that digit's character, so Device1's logo reads 1b,40,00,31, as in the
    // Wine text of the form test.
    const BYTE logo[] = {0x1B, 0x40, 0x00, static_cast<BYTE>(device[6])};
    SetValue(path, "Logo", REG_BINARY, logo, sizeof logo);
    // Creating the deepest key also creates Options on the way.
    SetString(path + "\\Options\\Deeper", "Level", "nested");
  }
}

void DeleteKeyTree(const char* path) { SHDeleteKeyA(HKEY_LOCAL_MACHINE, path); }

RegistrySnapshot Snapshot(const char* path) {
  RegistrySnapshot snapshot;
  HKEY key = nullptr;
  // A missing key gives an empty snapshot.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return snapshot;
  SnapshotInto(key, "", &snapshot);
  RegCloseKey(key);
  return snapshot;
}

bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::vector<std::string> KeysUnderMachine(const std::string& prefix) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(HKEY_LOCAL_MACHINE, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    // rfind from position 0 matches only a prefix at the start of the name.
    if (std::string(name, length).rfind(prefix, 0) == 0) names.emplace_back(name, length);
  }
  return names;
}

void ResetStubs() { SHDeleteKeyA(HKEY_LOCAL_MACHINE, kStubKey); }

void SetStubResult(const std::string& fileName, HRESULT result) {
  const DWORD value = static_cast<DWORD>(result);
  SetValue(kStubKey, ("Result." + fileName).c_str(), REG_DWORD, &value, sizeof value);
}

std::string StubLog() {
  char log[4096] = {};
  // One byte short of the buffer, so the text stays zero-terminated even if the stored value lacks
  // a terminator; a missing key gives an empty string.
  DWORD size = sizeof log - 1;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStubKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  RegQueryValueExA(key, "Log", nullptr, nullptr, reinterpret_cast<BYTE*>(log), &size);
  RegCloseKey(key);
  return log;
}
