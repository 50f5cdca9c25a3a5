// The real Migrano.exe under Wine, headless: the unattended import and its exit codes, the
// results dialog, the main dialog and its controls, and the automation class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlwapi.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "tests/tool/recording_sink.h"
#include "tests/tool/tool_driver.h"
#include "tests/tool/tool_fixture.h"
#include "tool/registry_tree.h"
#include "tool/settings_engine.h"

namespace {

const wchar_t kMainCaption[] = L"OPOS Export / Import Program V.1.20";
const wchar_t kResultsCaption[] = L"Display Results";
const char kAllRegistered[] =
    "Serivo.dll;Parivo.dll;Usbivo.dll;Netivo.dll;OPOSPOSPrinter.ocx;OPOSCashDrawer.ocx;";
constexpr int kResultText = 1008;

// An export folder written by the export from seeded keys, holding the real program and the
// stub libraries; the class keys changed afterwards.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(0); }

  // `bulkDevices` more devices a class: enough that replacing a class key takes a while.
  void Prepare(int bulkDevices) {
    for (const char* key : {kPrinterKey, kDrawerKey}) {
      SeedClassKey(key);
      for (int i = 0; i < bulkDevices; ++i) {
        const std::string device = std::string(key) + "\\Bulk" + std::to_string(i);
        SetString(device, "Port", "COM" + std::to_string(i % 9 + 1));
        SetString(device + "\\Options", "Model", "T" + std::to_string(i));
      }
    }
    DeleteKeyTree(tool::kBackupParentKey);
    printerSeed_ = Snapshot(kPrinterKey);
    drawerSeed_ = Snapshot(kDrawerKey);
    PopulatePackage(tool_.Path(), true);
    tool::SystemServices system;
    RecordingSink sink;
    ASSERT_TRUE(tool::ExportSettings(
        {true, true, false, false, false}, tool_.Path(),
        [] { return tool::LocalTime{2025, 1, 2, 3, 4, 5}; }, system, sink, &folder_));
    folder_ += "\\";
    ResetStubs();
    ChangeKeys();
  }
  void ChangeKeys() {
    SetString(std::string(kPrinterKey) + "\\Device1", "Port", "COM9");
    SetString(std::string(kDrawerKey) + "\\Stale", "Port", "COM8");
  }
  std::string Program() const { return folder_ + "Migrano.exe"; }

  ScratchFolder tool_;
  std::string folder_;
  RegistrySnapshot printerSeed_, drawerSeed_;
};

POINT Centre(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST_F(ProgramTest, QuietImportShowsNothingAndEndsWithZero) {
  ToolProcess tool(Program(), "\"-N\" \"ExportInfo.ini\"");
  ASSERT_TRUE(tool.Started());
  EXPECT_EQ(tool.WaitForExit(), 0u);
  EXPECT_EQ(Snapshot(kPrinterKey), printerSeed_);
  EXPECT_EQ(Snapshot(kDrawerKey), drawerSeed_);
  EXPECT_EQ(StubLog(), kAllRegistered);
}

TEST_F(ProgramTest, ImportWithYShowsTheSuccessCentredOnTheMainDialog) {
  ToolProcess tool(Program(), "\"ExportInfo.ini\" \"-y\"");
  HWND results = tool.WaitForDialog(kResultsCaption);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(ControlText(results, kResultText), L"Restore Successfully !!!");
  HWND main = tool.FindDialog(kMainCaption, false);
  ASSERT_NE(main, nullptr);
  const POINT a = Centre(results), b = Centre(main);
  EXPECT_LE(abs(a.x - b.x), 1);
  EXPECT_LE(abs(a.y - b.y), 1);
  Press(results, IDOK);
  EXPECT_EQ(tool.WaitForExit(), 0u);
  EXPECT_EQ(Snapshot(kPrinterKey), printerSeed_);
  EXPECT_EQ(StubLog(), kAllRegistered);
}

// Failures of the unattended run: one dialog or message box, then the exit code scripts test.
TEST_F(ProgramTest, UnattendedFailuresEndWithTheirExitCodes) {
  const struct {
    const char* arguments;
    const wchar_t* caption;
    int textId;
    const wchar_t* text;
    DWORD exitCode;
  } rows[] = {
      {"\"-N\" \"Missing.ini\"", kResultsCaption, kResultText, L"Exported ini file is not exist",
       10},
      {"\"-N\" \"-Y\" ExportInfo.ini", kResultsCaption, kResultText,
       L"Exported ini file is not exist", 10},
      {"\"-N\" \"Sub\"", kResultsCaption, kResultText, L"Exported ini file is not exist", 10},
      {"\"-Q\" \"ExportInfo.ini\"", L"Migrano", 0xFFFF, L"Invalid command", 12},
      {"-N \"ExportInfo.ini\"", L"Migrano", 0xFFFF, nullptr, 12},
      {"\"-N\" \"ExportInfo.ini", L"Migrano", 0xFFFF, nullptr, 12},
  };
  CreateDirectoryA((folder_ + "Sub").c_str(), nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments);
    ToolProcess tool(Program(), row.arguments);
    HWND shown = tool.WaitForDialog(row.caption);
    ASSERT_NE(shown, nullptr);
    if (row.text) {
      EXPECT_EQ(ControlText(shown, row.textId), row.text);
    } else {
      EXPECT_EQ(ControlText(shown, row.textId).substr(0, 24), L"- Invalid Import command");
    }
    Press(shown, IDOK);
    EXPECT_EQ(tool.WaitForExit(), row.exitCode);
    EXPECT_EQ(StubLog(), "");
  }
}

// A dialog template whose one control is of a window class nobody registered: no dialog is made
// from it.
std::vector<BYTE> UnmakeableDialogTemplate() {
  std::vector<BYTE> bytes;
  const auto put16 = [&](WORD value) { bytes.insert(bytes.end(), {LOBYTE(value), HIBYTE(value)}); };
  const auto put32 = [&](DWORD value) {
    put16(LOWORD(value));
    put16(HIWORD(value));
  };
  put32(WS_POPUP | WS_CAPTION);  // style
  put32(0);                      // extended style
  put16(1);                      // one control
  for (short value : {0, 0, 100, 50}) put16(static_cast<WORD>(value));
  put16(0), put16(0), put16(0);  // no menu, the standard class, no title
  while (bytes.size() % 4) bytes.push_back(0);
  put32(WS_CHILD | WS_VISIBLE);
  put32(0);
  for (short value : {0, 0, 10, 10}) put16(static_cast<WORD>(value));
  put16(1000);
  for (const wchar_t* c = L"MigranoNoSuchClass"; *c; ++c) put16(*c);
  put16(0), put16(0), put16(0);  // class end, no text, no creation data
  return bytes;
}

// A copy of the program whose main dialog cannot be made: the unattended import runs inside that
// dialog, so the run imported nothing and must say so.
TEST_F(ProgramTest, AnUnattendedRunWhoseDialogCannotBeMadeEndsNonZero) {
  std::vector<BYTE> dialog = UnmakeableDialogTemplate();
  HANDLE update = BeginUpdateResourceA(Program().c_str(), FALSE);
  ASSERT_NE(update, nullptr);
  ASSERT_TRUE(UpdateResourceA(update, RT_DIALOG, MAKEINTRESOURCEA(102),
                              MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), dialog.data(),
                              static_cast<DWORD>(dialog.size())));
  ASSERT_TRUE(EndUpdateResourceA(update, FALSE));
  for (const char* arguments : {"\"-N\" \"ExportInfo.ini\"", "\"-Y\" \"ExportInfo.ini\""}) {
    SCOPED_TRACE(arguments);
    ToolProcess tool(Program(), arguments);
    ASSERT_TRUE(tool.Started());
    const DWORD exitCode = tool.WaitForExit();
    EXPECT_NE(exitCode, 0u);
    EXPECT_NE(exitCode, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(StubLog(), "");
    EXPECT_NE(Snapshot(kPrinterKey), printerSeed_);
  }
}

TEST_F(ProgramTest, AFailedRegistrationStopsTheQuietRunWithItsCode) {
  DeleteFileA((folder_ + "Netivo.dll").c_str());
  ToolProcess tool(Program(), "\"-N\" \"ExportInfo.ini\"");
  HWND results = tool.WaitForDialog(kResultsCaption);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(ControlText(results, kResultText), L"SCO Register failed !!!");
  Press(results, IDOK);
  EXPECT_EQ(tool.WaitForExit(), 6u);
  EXPECT_EQ(StubLog(), "Serivo.dll;Parivo.dll;Usbivo.dll;");
  EXPECT_FALSE(tool.FindDialog(kResultsCaption));
}

// A record of the index file as the export wrote it.
std::string IndexRecord(const std::string& index, const std::string& key) {
  const size_t at = index.find(key + "=");
  return at == std::string::npos ? "" : index.substr(at + key.size() + 1, 64);
}

// A settings file cut short (as a copy that stopped), under each form of index an older export,
// a hand edit or a damaged copy can give: refused, with both class keys value by value as before
// and nothing registered.
TEST_F(ProgramTest, CutSettingsFilesAreRefusedUnderEveryFormOfIndex) {
  const std::string hive = ReadFile(folder_ + "POSPrinter.export");
  const std::string index = ReadFile(folder_ + "ExportInfo.ini");
  const std::string printerDigest = IndexRecord(index, "POSPrinterDigest");
  const std::string drawerDigest = IndexRecord(index, "CashDrawerDigest");
  ASSERT_EQ(printerDigest.size(), 64u);
  ASSERT_EQ(drawerDigest.size(), 64u);
  size_t inALine = hive.size() / 2;  // not just after a line end
  while (hive[inALine - 1] == '\n') ++inALine;
  // Just after a line end: whole by its form, so only the index can tell.
  const size_t afterALine = hive.find('\n', hive.size() / 2) + 1;

  const std::string both = "[ExportedOposInfo]\r\nPOSPrinter=1\r\nCashDrawer=1\r\n";
  const std::string printerAlone = "[ExportedOposInfo]\r\nPOSPrinter=1\r\nCashDrawer=0\r\n";
  const std::string drawerRecord = "CashDrawerDigest=" + drawerDigest + "\r\n";
  const struct {
    const char* name;
    std::string index;
    size_t cutTo;
  } rows[] = {
      {"an empty printer record", both + "POSPrinterDigest=\r\n" + drawerRecord, 26},
      {"an empty record, the printer alone", printerAlone + "POSPrinterDigest=\r\n", afterALine},
      {"a blank printer record", both + "POSPrinterDigest=   \r\n" + drawerRecord, 26},
      {"a blank record, the printer alone", printerAlone + "POSPrinterDigest=   \r\n", afterALine},
      {"the printer record renamed", printerAlone + "PrinterDigest=" + printerDigest + "\r\n", 26},
      {"the drawer's record only", both + drawerRecord, inALine},
      {"the drawer's record only, cut after a line", both + drawerRecord, afterALine},
      {"no records, cut to 26 bytes", both, 26},
      {"no records, cut inside a line", both, inALine},
      {"no records, the last line end cut", both, hive.size() - 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(folder_ + "ExportInfo.ini", row.index);
    WriteFile(folder_ + "POSPrinter.export", hive.substr(0, row.cutTo));
    const RegistrySnapshot printerBefore = Snapshot(kPrinterKey);
    const RegistrySnapshot drawerBefore = Snapshot(kDrawerKey);
    ResetStubs();
    ToolProcess tool(Program(), "\"-N\" \"ExportInfo.ini\"");
    HWND results = tool.WaitForDialog(kResultsCaption);
    if (results) {
      EXPECT_EQ(ControlText(results, kResultText), L"Failed to restore printer");
      Press(results, IDOK);
    }
    EXPECT_EQ(tool.WaitForExit(), 4u);
    EXPECT_EQ(Snapshot(kPrinterKey), printerBefore);
    EXPECT_EQ(Snapshot(kDrawerKey), drawerBefore);
    EXPECT_EQ(StubLog(), "");
  }
}

std::string TemporaryFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  return temp;
}

// A run killed while its settings file was loaded under its temporary key leaves that key (and
// the file's private copy); the next import removes it, and a key of a run still going stays.
TEST_F(ProgramTest, AnImportRemovesWhatKilledRunsLeftLoaded) {
  std::string leftover;
  for (int attempt = 0; attempt < 20 && leftover.empty(); ++attempt) {
    ToolProcess tool(Program(), "\"-N\" \"ExportInfo.ini\"");
    ASSERT_TRUE(tool.Started());
    const std::string prefix = "MigranoRestore-" + std::to_string(tool.Id()) + "-";
    std::vector<std::string> keys;
    while (keys.empty() && tool.Running()) keys = KeysUnderMachine(prefix);
    tool.Kill();
    // Caught only when the key outlived the run (it may have been dropped just before the kill).
    if (!keys.empty() && KeyExists(keys[0])) leftover = keys[0];
  }
  ASSERT_FALSE(leftover.empty()) << "no run was killed while its temporary key was there";

  // Named by this (running) process: once after it started, once before (its id reused).
  FILETIME created, exited, kernel, user, now;
  ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
  GetSystemTimeAsFileTime(&now);
  const auto ms = [](const FILETIME& t) {
    return ((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
  };
  const DWORD age = static_cast<DWORD>(ms(now) - ms(created));
  const std::string self = "MigranoRestore-" + std::to_string(GetCurrentProcessId()) + "-";
  const std::string running = self + std::to_string(GetTickCount()) + "-1";
  const std::string reused = self + std::to_string(GetTickCount() - age - 120000) + "-1";
  for (const std::string& key : {running, reused}) SetString(key + "\\Device1", "Port", "COM1");
  // A copy whose key the killed run had already dropped (read-only, as a copy of a read-only
  // package was), and one of the running process.
  const std::string orphanCopy =
      TemporaryFolder() + leftover.substr(0, leftover.find_last_of('-')) + "-999.hive";
  const std::string runningCopy = TemporaryFolder() + running + ".hive";
  WriteFile(orphanCopy, "copy");
  SetFileAttributesA(orphanCopy.c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFile(runningCopy, "copy");

  ToolProcess tool(Program(), "\"-N\" \"ExportInfo.ini\"");
  EXPECT_EQ(tool.WaitForExit(), 0u);
  EXPECT_FALSE(KeyExists(leftover));
  EXPECT_FALSE(KeyExists(reused));
  EXPECT_TRUE(KeyExists(running));
  EXPECT_EQ(GetFileAttributesA((TemporaryFolder() + leftover + ".hive").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(orphanCopy.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA(runningCopy.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(runningCopy.c_str());
  EXPECT_EQ(Snapshot(kPrinterKey), printerSeed_);
  EXPECT_EQ(Snapshot(kDrawerKey), drawerSeed_);
  DeleteKeyTree(running.c_str());
  DeleteKeyTree(reused.c_str());
}

const char kVictimKey[] = "SOFTWARE\\MigranoTestVictim";
constexpr int kCashDrawerBox = 1007;

// `classKey`\Linked made a registry link to the victim key, removed again (without following it)
// when the case ends.
class ClassKeyLink {
 public:
  explicit ClassKeyLink(const char* classKey) : classKey_(classKey) {
    SetString(kVictimKey, "Value", "kept");
    const std::wstring path = L"\\Registry\\Machine\\SOFTWARE\\MigranoTestVictim";
    HKEY link = nullptr;
    made_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(std::string(classKey) + "\\Linked").c_str(), 0,
                            nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS | KEY_CREATE_LINK,
                            nullptr, &link, nullptr) == ERROR_SUCCESS &&
            RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                           reinterpret_cast<const BYTE*>(path.data()),
                           static_cast<DWORD>(path.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
    if (link) RegCloseKey(link);
  }
  ~ClassKeyLink() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, classKey_, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      tool::DeleteTreeNoFollow(key, L"Linked");
      RegCloseKey(key);
    }
    DeleteKeyTree(kVictimKey);
  }
  bool Made() const { return made_; }

 private:
  static std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
  }
  const char* classKey_;
  bool made_ = false;
};

// A volatile key, created under `classKey` and deleted again when the case ends.
class VolatileSubkey {
 public:
  explicit VolatileSubkey(const char* classKey) : path_(std::string(classKey) + "\\Session") {
    HKEY key = nullptr;
    made_ = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
  }
  ~VolatileSubkey() { DeleteKeyTree(path_.c_str()); }
  bool Made() const { return made_; }

 private:
  std::string path_;
  bool made_ = false;
};

// An export whose class key cannot be saved as it is (it holds a registry link, or a volatile
// key the system does not save) fails, names what it cannot save where it can, and takes away the
// folder it made, with the files it had written there.
TEST_F(ProgramTest, AnExportThatFailsLeavesNoFolder) {
  const struct {
    const char* name;
    const char* classKey;
    bool isVolatile;
    bool drawerBox;
    const wchar_t* text;
  } rows[] = {
      {"the printer key holds a link", kPrinterKey, false, false, L"POSPrinter failed to save"},
      {"the drawer key holds a link, the printer's file written", kDrawerKey, false, true,
       L"CashDrawer failed to save"},
      {"the printer key holds a volatile key", kPrinterKey, true, false,
       L"POSPrinter failed to save: Session cannot be saved"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<ClassKeyLink> link;
    std::unique_ptr<VolatileSubkey> volatileKey;
    if (row.isVolatile) {
      volatileKey = std::make_unique<VolatileSubkey>(row.classKey);
      ASSERT_TRUE(volatileKey->Made());
    } else {
      link = std::make_unique<ClassKeyLink>(row.classKey);
      ASSERT_TRUE(link->Made());
    }
    ToolProcess tool(Program(), "");
    HWND main = tool.WaitForDialog(kMainCaption);
    ASSERT_NE(main, nullptr);
    if (row.drawerBox) SendMessageW(GetDlgItem(main, kCashDrawerBox), BM_SETCHECK, BST_CHECKED, 0);
    Press(main, 1004);
    HWND results = tool.WaitForDialog(kResultsCaption);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(ControlText(results, kResultText), row.text);
    Press(results, IDOK);
    for (int i = 0; i < 100 && tool.FindDialog(kResultsCaption); ++i) Sleep(50);
    EXPECT_THAT(FoldersIn(folder_), ::testing::IsEmpty());
    Press(main, IDOK);
    EXPECT_EQ(tool.WaitForExit(), 0u);
  }
}

std::string Upper(std::string text) {
  CharUpperA(&text[0]);
  return text;
}

std::string ClassesDefault(const std::string& path) {
  char value[MAX_PATH] = {};
  LONG size = sizeof value;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, path.c_str(), value, &size) != ERROR_SUCCESS)
    return "<missing>";
  return value;
}

// The four real libraries (the control objects stay stand-ins) register their classes in place.
TEST_F(ProgramTest, RealLibrariesRegisterTheirClassesWhereTheImportRan) {
  const struct {
    const char* library;
    const char* progId;
    const char* clsid;
  } classes[] = {
      {"Serivo.dll", "RecPrinter.POSPrinter.SO", "{96D4697E-5C7A-48DF-8A63-243C4D06297C}"},
      {"Serivo.dll", "Standard.CashDrawer.SO", "{96D4497E-5C7A-48DF-8A63-243C4D06297C}"},
      {"Parivo.dll", "RecPrinter.POSPrinter.SOP", "{96D4697F-5C7A-48DF-8A63-243C4D06297C}"},
      {"Parivo.dll", "Standard.CashDrawer.SOP", "{96D4497F-5C7A-48DF-8A63-243C4D06297C}"},
      {"Usbivo.dll", "RecPrinter.POSPrinter.SOU", "{B010A59E-0FFE-4EB3-80E3-FCFAC6C556B7}"},
      {"Usbivo.dll", "Standard.CashDrawer.SOU", "{A5F946E8-91FC-4174-8D77-E13E75AF1BFD}"},
      {"Netivo.dll", "RecPrinter.POSPrinter.SON", "{F08B4AD1-A4D2-424F-9FDA-AF50C74562A6}"},
      {"Netivo.dll", "Standard.CashDrawer.SON", "{A17DB25B-E7D2-4206-AD24-F3CD55314AF8}"},
  };
  for (const char* library : {"Serivo.dll", "Parivo.dll", "Usbivo.dll", "Netivo.dll"})
    ASSERT_TRUE(
        CopyFileA((TestProgramFolder() + library).c_str(), (folder_ + library).c_str(), FALSE))
        << library;
  for (const auto& c : classes) {  // nothing left from an earlier run
    SHDeleteKeyA(HKEY_CLASSES_ROOT, c.progId);
    SHDeleteKeyA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + c.clsid).c_str());
  }
  ToolProcess tool(Program(), "\"-N\" \"ExportInfo.ini\"");
  EXPECT_EQ(tool.WaitForExit(), 0u);
  EXPECT_EQ(StubLog(), "OPOSPOSPrinter.ocx;OPOSCashDrawer.ocx;");
  EXPECT_EQ(Snapshot(kPrinterKey), printerSeed_);
  for (const auto& c : classes) {
    SCOPED_TRACE(c.progId);
    EXPECT_EQ(ClassesDefault(std::string(c.progId) + "\\CLSID"), c.clsid);
    EXPECT_EQ(ClassesDefault(std::string("CLSID\\") + c.clsid + "\\ProgID"), c.progId);
    EXPECT_EQ(Upper(ClassesDefault(std::string("CLSID\\") + c.clsid + "\\InProcServer32")),
              Upper(folder_ + c.library));
  }
}

TEST_F(ProgramTest, MainDialogStartsWithItsStatesAndExportsFromItsButton) {
  ToolProcess tool(Program(), "");
  HWND main = tool.WaitForDialog(kMainCaption);
  ASSERT_NE(main, nullptr);
  const struct {
    int id;
    const wchar_t* caption;
    bool checked;
  } boxes[] = {{1006, L"POSPrinter", true},
               {1007, L"CashDrawer", false},
               {1001, L"Copy the inf files", true},
               {1002, L"Copy Tessaro program", true},
               {1003, L"Copy utility files", false}};
  for (const auto& box : boxes) {
    EXPECT_EQ(ControlText(main, box.id), box.caption);
    EXPECT_EQ(SendMessageW(GetDlgItem(main, box.id), BM_GETCHECK, 0, 0),
              box.checked ? BST_CHECKED : BST_UNCHECKED)
        << box.id;
  }
  EXPECT_EQ(ControlText(main, IDOK), L"Program Exit");
  EXPECT_EQ(ControlText(main, 1004), L"Export OPOS");
  EXPECT_EQ(ControlText(main, 1005), L"Import OPOS");

  // The three buttons are drawn by the program (what they draw: the dialogs' own suite).
  for (int id : {IDOK, 1004, 1005})
    EXPECT_EQ(GetWindowLongW(GetDlgItem(main, id), GWL_STYLE) & 0x0F, BS_OWNERDRAW) << id;

  Press(main, 1004);
  HWND results = tool.WaitForDialog(kResultsCaption);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(ControlText(results, kResultText), L"Save Successfully !!!");
  const POINT a = Centre(results), b = Centre(main);
  EXPECT_LE(abs(a.x - b.x), 1);
  EXPECT_LE(abs(a.y - b.y), 1);
  // Enter closes it: the owner-drawn OK button still answers as the default button.
  PostMessageW(GetDlgItem(results, IDOK), WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(GetDlgItem(results, IDOK), WM_KEYUP, VK_RETURN, 0);
  for (int i = 0; i < 100 && tool.FindDialog(kResultsCaption); ++i) Sleep(50);
  EXPECT_EQ(tool.FindDialog(kResultsCaption), nullptr);
  EXPECT_EQ(FoldersIn(folder_).size(), 1u);  // the new export

  Press(main, IDOK);
  EXPECT_EQ(tool.WaitForExit(), 0u);
}

TEST_F(ProgramTest, KoreanCodePageShowsKoreanCaptionsAndTheMessageUnchanged) {
  // Wine takes a process's ANSI code page from the Unix locale it starts in: the entry
  // tool_program_test_korean runs this case under ko_KR.UTF-8, and the program inherits it.
  if (GetACP() != 949) GTEST_SKIP() << "runs in its own entry, under a Korean locale";
  ToolProcess tool(Program(), "\"-N\" \"Missing.ini\"");
  HWND results = tool.WaitForDialog(nullptr);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(WindowCaption(results), L"\uC2E4\uD589 \uACB0\uACFC \uB2E4\uC774\uC5BC\uB85C\uADF8");
  EXPECT_EQ(ControlText(results, IDOK), L"\uD655\uC778");
  EXPECT_EQ(ControlText(results, kResultText), L"Exported ini file is not exist");
  Press(results, IDOK);
  EXPECT_EQ(tool.WaitForExit(), 10u);
}

// Waits (bounded) for `condition`.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 300; ++i) {
    if (condition()) return true;
    Sleep(50);
  }
  return condition();
}

// The program, started by COM for its clients, lives while any of them holds an object: closing
// the dialog only hides it, and a client that lets go leaves it alive for the others.
TEST_F(ProgramTest, AutomationClientsKeepTheProgramAliveUntilTheLastLetsGo) {
  {  // an ordinary start writes the class's registration
    ToolProcess tool(Program(), "");
    HWND main = tool.WaitForDialog(kMainCaption);
    ASSERT_NE(main, nullptr);
    Press(main, IDOK);
    ASSERT_EQ(tool.WaitForExit(), 0u);
  }
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(L"Migrano.Application", &clsid), S_OK);
  // Which client lets go before "Program Exit" is pressed: none, or the later one.
  for (bool laterLetsGoFirst : {false, true}) {
    SCOPED_TRACE(laterLetsGoFirst ? "the later client lets go first" : "one client");
    IDispatch* first = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&first)),
              S_OK);
    if (laterLetsGoFirst) {
      IDispatch* second = nullptr;
      ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                 reinterpret_cast<void**>(&second)),
                S_OK);
      second->Release();
    }

    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = FindWindowW(L"#32770", kMainCaption)) != nullptr; }));
    DWORD serverId = 0;
    GetWindowThreadProcessId(main, &serverId);
    HANDLE server = OpenProcess(SYNCHRONIZE, FALSE, serverId);
    ASSERT_NE(server, nullptr);

    Press(main, IDOK);  // closing only hides it while a client holds an object
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(main); }));
    EXPECT_EQ(WaitForSingleObject(server, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    UINT count = 99;
    EXPECT_EQ(first->GetTypeInfoCount(&count), S_OK);  // a call that reaches the program
    EXPECT_EQ(count, 0u);

    first->Release();
    EXPECT_EQ(WaitForSingleObject(server, 15000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(server);
  }
  CoUninitialize();
}

// The value that marks a class's copy aside whole: from then on until the import ends, the copy
// is the only one of the class key's old contents.
bool CopyAsideMarked(const char* className) {
  DWORD value = 0, size = sizeof value;
  return RegGetValueA(HKEY_LOCAL_MACHINE, tool::kBackupParentKey, className, RRF_RT_REG_DWORD,
                      nullptr, &value, &size) == ERROR_SUCCESS &&
         value == 1;
}

// How long an import of the large package may take on a loaded machine.
constexpr DWORD kLargeImportMs = 90000;

// Starts an import of the package and holds it (suspended, or ended) once `caught` holds while it
// runs; null when the run ended first, time after time.
std::unique_ptr<ToolProcess> ImportCaught(const std::string& program,
                                          const std::function<bool()>& caught,
                                          const std::function<void()>& beforeEach, bool kill) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    beforeEach();
    auto run = std::make_unique<ToolProcess>(program, "\"-N\" \"ExportInfo.ini\"");
    while (run->Running() && !caught()) {
    }
    if (kill) {
      run->Kill();
    } else {
      run->Suspend();
    }
    if (caught()) return run;
    if (!kill) run->Resume();
    run->WaitForExit(kLargeImportMs);
  }
  return nullptr;
}

class LargeImportTest : public ProgramTest {
 protected:
  void SetUp() override { Prepare(150); }
};

// Import B starts while import A holds the printer's old contents aside only (its class key
// being refilled): B must not take A's copy for an ended run's and put it back. It is refused
// with its own code, and A, resumed, ends as if alone.
TEST_F(LargeImportTest, ASecondImportWhileOneRunsIsRefusedAndNothingIsLost) {
  ScratchFolder other;  // another package, whose drawer file is cut
  for (const std::string& name : FilesIn(folder_)) CopyInto(folder_ + name, other / name);
  const std::string drawer = ReadFile(folder_ + "CashDrawer.export");
  WriteFile(other / "CashDrawer.export", drawer.substr(0, drawer.size() / 2));

  std::unique_ptr<ToolProcess> held = ImportCaught(
      Program(), [] { return CopyAsideMarked("POSPrinter"); }, [&] { ChangeKeys(); }, false);
  ASSERT_NE(held, nullptr) << "no import was held while it replaced the printer key";
  {
    ToolProcess second(other / "Migrano.exe", "\"-N\" \"ExportInfo.ini\"");
    HWND results = second.WaitForDialog(kResultsCaption);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(ControlText(results, kResultText), L"Another import is running");
    Press(results, IDOK);
    EXPECT_EQ(second.WaitForExit(), 16u);
  }
  held->Resume();
  EXPECT_EQ(held->WaitForExit(kLargeImportMs), 0u);
  EXPECT_EQ(Snapshot(kPrinterKey), printerSeed_);
  EXPECT_EQ(Snapshot(kDrawerKey), drawerSeed_);
  EXPECT_FALSE(KeyExists(tool::kBackupParentKey));
}

// A failed import waits for OK with its message on screen (an unattended one too): by then it
// has let go of the import lock, and the next import runs.
TEST_F(ProgramTest, AFailedImportLeftOnScreenDoesNotHoldOffTheNext) {
  ScratchFolder other;  // a package whose drawer file is cut
  for (const std::string& name : FilesIn(folder_)) CopyInto(folder_ + name, other / name);
  const std::string drawer = ReadFile(folder_ + "CashDrawer.export");
  WriteFile(other / "CashDrawer.export", drawer.substr(0, drawer.size() / 2));
  ToolProcess failed(other / "Migrano.exe", "\"-N\" \"ExportInfo.ini\"");
  HWND results = failed.WaitForDialog(kResultsCaption);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(ControlText(results, kResultText), L"Failed to restore drawer");

  ToolProcess next(Program(), "\"-N\" \"ExportInfo.ini\"");
  EXPECT_EQ(next.WaitForExit(), 0u);
  EXPECT_EQ(Snapshot(kPrinterKey), printerSeed_);
  Press(results, IDOK);
  EXPECT_EQ(failed.WaitForExit(), 5u);
}

// A run killed while it replaced the drawer's key (the printer's replaced before it): the next
// import, whatever it selects, first puts both back, so the classes stay both old or both new.
TEST_F(LargeImportTest, EveryImportFirstPutsBackWhatAnEndedRunLeftOfBothClasses) {
  const std::string index = ReadFile(folder_ + "ExportInfo.ini");
  const std::string printerRecord =
      index.substr(index.find("POSPrinterDigest="), 17 + 64);
  const struct {
    const char* name;
    std::string index;
    bool printerImported;
  } rows[] = {
      {"then a printer-only import",
       "[ExportedOposInfo]\r\nPOSPrinter=1\r\nCashDrawer=0\r\n" + printerRecord + "\r\n", true},
      {"then an import of no class", "[ExportedOposInfo]\r\nPOSPrinter=0\r\nCashDrawer=0\r\n",
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RegistrySnapshot printerBefore, drawerBefore;
    WriteFile(folder_ + "ExportInfo.ini", index);
    // Caught while the drawer key is refilled: its copy aside marked, a device not back yet.
    std::unique_ptr<ToolProcess> killed = ImportCaught(
        Program(),
        [] {
          return CopyAsideMarked("CashDrawer") &&
                 !KeyExists(std::string(kDrawerKey) + "\\Device2");
        },
        [&] {
          DeleteKeyTree(tool::kBackupParentKey);
          ChangeKeys();
          printerBefore = Snapshot(kPrinterKey);
          drawerBefore = Snapshot(kDrawerKey);
        },
        true);
    ASSERT_NE(killed, nullptr) << "no import was killed while it replaced the drawer key";

    WriteFile(folder_ + "ExportInfo.ini", row.index);
    ResetStubs();
    ToolProcess next(Program(), "\"-N\" \"ExportInfo.ini\"");
    EXPECT_EQ(next.WaitForExit(kLargeImportMs), 0u);
    EXPECT_EQ(Snapshot(kPrinterKey), row.printerImported ? printerSeed_ : printerBefore);
    EXPECT_EQ(Snapshot(kDrawerKey), drawerBefore);
    EXPECT_FALSE(KeyExists(tool::kBackupParentKey));
  }
}

// A run killed while it refilled the drawer's key leaves that key half replaced until the next
// import puts it back. An export made meanwhile must not carry the half key away as the class's
// settings: either it refuses, or its package holds the settings from before the ended run.
TEST_F(LargeImportTest, AnExportAfterAnEndedImportDoesNotSaveTheHalfReplacedKey) {
  RegistrySnapshot drawerBefore;
  std::unique_ptr<ToolProcess> killed = ImportCaught(
      Program(),
      [] {
        return CopyAsideMarked("CashDrawer") && !KeyExists(std::string(kDrawerKey) + "\\Device2");
      },
      [&] {
        DeleteKeyTree(tool::kBackupParentKey);
        ChangeKeys();
        drawerBefore = Snapshot(kDrawerKey);
      },
      true);
  ASSERT_NE(killed, nullptr) << "no import was killed while it replaced the drawer key";
  ASSERT_NE(Snapshot(kDrawerKey), drawerBefore);

  const std::set<std::string> before = FoldersIn(folder_);
  std::wstring text;
  {
    ToolProcess tool(Program(), "");
    HWND main = tool.WaitForDialog(kMainCaption);
    ASSERT_NE(main, nullptr);
    SendMessageW(GetDlgItem(main, kCashDrawerBox), BM_SETCHECK, BST_CHECKED, 0);
    Press(main, 1004);
    HWND results = tool.WaitForDialog(kResultsCaption, kLargeImportMs);
    ASSERT_NE(results, nullptr);
    text = ControlText(results, kResultText);
    Press(results, IDOK);
    for (int i = 0; i < 100 && tool.FindDialog(kResultsCaption); ++i) Sleep(50);
    Press(main, IDOK);
    EXPECT_EQ(tool.WaitForExit(), 0u);
  }
  std::set<std::string> made = FoldersIn(folder_);
  for (const std::string& name : before) made.erase(name);
  if (text != L"Save Successfully !!!") {
    EXPECT_THAT(made, ::testing::IsEmpty());
    return;
  }
  ASSERT_EQ(made.size(), 1u);
  ToolProcess import(folder_ + *made.begin() + "\\Migrano.exe", "\"-N\" \"ExportInfo.ini\"");
  EXPECT_EQ(import.WaitForExit(kLargeImportMs), 0u);
  EXPECT_EQ(Snapshot(kDrawerKey), drawerBefore) << "the package held the half-replaced drawer key";
  EXPECT_FALSE(KeyExists(tool::kBackupParentKey));
}

// An index that is not as the export writes it would drop a class, or both, and still end with
// 0: refused before anything changes, and so are the device names NUL and CON for the index.
TEST_F(ProgramTest, ADamagedIndexIsRefusedWithTheKeysUnchanged) {
  const std::string index = ReadFile(folder_ + "ExportInfo.ini");
  const size_t drawerLine = index.find("\r\nCashDrawer=1");
  ASSERT_NE(drawerLine, std::string::npos);
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = index;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Row {
    std::string name, index, arguments;
    const wchar_t* text;
  };
  const wchar_t* damaged = L"Exported ini file is damaged";
  std::vector<Row> rows = {
      {"a drawer flag of !", replaced("CashDrawer=1", "CashDrawer=!"), "", damaged},
      {"a printer flag of 2", replaced("POSPrinter=1", "POSPrinter=2"), "", damaged},
      {"a damaged section name", replaced("[ExportedOposInfo]", "[ExportedOposInfp]"), "", damaged},
      {"zero length", "", "", damaged},
      {"a record for a class it does not select", replaced("CashDrawer=1", "CashDrawer=0"), "",
       damaged},
      {"NUL for the index", index, "\"-N\" \"NUL\"", L"Exported ini file is not exist"},
      {"CON for the index", index, "\"-N\" \"CON\"", L"Exported ini file is not exist"},
  };
  // Cut anywhere from the printer line's end to the drawer flag's value.
  for (size_t cut = drawerLine; cut < drawerLine + 2 + 11; ++cut)
    rows.push_back({"cut to " + std::to_string(cut) + " bytes", index.substr(0, cut), "", damaged});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(folder_ + "ExportInfo.ini", row.index);
    const RegistrySnapshot printerBefore = Snapshot(kPrinterKey);
    const RegistrySnapshot drawerBefore = Snapshot(kDrawerKey);
    ResetStubs();
    ToolProcess tool(Program(), row.arguments.empty() ? "\"-N\" \"ExportInfo.ini\"" : row.arguments);
    HWND results = tool.WaitForDialog(kResultsCaption);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(ControlText(results, kResultText), row.text);
    Press(results, IDOK);
    EXPECT_EQ(tool.WaitForExit(), 10u);
    EXPECT_EQ(Snapshot(kPrinterKey), printerBefore);
    EXPECT_EQ(Snapshot(kDrawerKey), drawerBefore);
    EXPECT_EQ(StubLog(), "");
  }
}

// A string value whose bytes do not end in a zero character, set as given (the character after
// the counted ones is not zero, so no setter adds one).
void SetStringWithoutZero(const char* classKey, const wchar_t* name, DWORD type,
                          const std::wstring& text) {
  const std::wstring buffer = text + L"!";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(classKey) + "\\Device1").c_str(), 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(buffer.data()),
                           static_cast<DWORD>(text.size() * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The value's type and bytes as stored.
std::pair<DWORD, std::string> RawValue(const char* classKey, const wchar_t* name) {
  HKEY key = nullptr;
  BYTE data[256];
  DWORD type = 0, size = sizeof data;
  std::pair<DWORD, std::string> raw = {REG_NONE, "<none>"};
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(classKey) + "\\Device1").c_str(), 0,
                    KEY_READ, &key) == ERROR_SUCCESS &&
      RegQueryValueExW(key, name, nullptr, &type, data, &size) == ERROR_SUCCESS)
    raw = {type, std::string(reinterpret_cast<char*>(data), size)};
  if (key) RegCloseKey(key);
  return raw;
}

const struct {
  const wchar_t* name;
  DWORD type;
  std::wstring text;
} kStringsWithoutZero[] = {
    {L"Plain", REG_SZ, L"COM1"},
    {L"Expand", REG_EXPAND_SZ, L"%TEMP%"},
    {L"Multi", REG_MULTI_SZ, std::wstring(L"one\0two", 7)},
};

// Strings without their terminating zero, in the package or in the class key the import
// replaces: imported and compared as the system stores them.
TEST_F(ProgramTest, StringsWithoutTheirTerminatingZeroImport) {
  // In the class key being replaced.
  for (const auto& value : kStringsWithoutZero)
    SetStringWithoutZero(kPrinterKey, value.name, value.type, value.text);
  {
    ToolProcess tool(Program(), "\"-N\" \"ExportInfo.ini\"");
    EXPECT_EQ(tool.WaitForExit(), 0u);
    EXPECT_EQ(Snapshot(kPrinterKey), printerSeed_);
    EXPECT_FALSE(KeyExists(tool::kBackupParentKey));
  }

  // In the package: exported, then imported over a changed key.
  for (const auto& value : kStringsWithoutZero)
    SetStringWithoutZero(kDrawerKey, value.name, value.type, value.text);
  const RegistrySnapshot drawerSaved = Snapshot(kDrawerKey);
  tool::SystemServices system;
  RecordingSink sink;
  std::string folder;
  ASSERT_TRUE(tool::ExportSettings(
      {true, true, false, false, false}, tool_.Path(),
      [] { return tool::LocalTime{2025, 1, 2, 3, 4, 6}; }, system, sink, &folder));
  ChangeKeys();
  ToolProcess tool(folder + "\\Migrano.exe", "\"-N\" \"ExportInfo.ini\"");
  EXPECT_EQ(tool.WaitForExit(), 0u);
  EXPECT_EQ(Snapshot(kDrawerKey), drawerSaved);
  for (const auto& value : kStringsWithoutZero) {
    SCOPED_TRACE(std::string(value.text.begin(), value.text.end()));
    EXPECT_EQ(RawValue(kDrawerKey, value.name),
              std::make_pair(value.type,
                             std::string(reinterpret_cast<const char*>(value.text.data()),
                                         value.text.size() * sizeof(wchar_t))));
  }
}

// The files of a package copied from read-only media are read-only; so were the temporary copies
// the import made of them, which it then could not remove.
TEST_F(ProgramTest, AReadOnlyPackageLeavesNoTemporaryCopies) {
  for (const std::string& name : FilesIn(folder_))
    SetFileAttributesA((folder_ + name).c_str(), FILE_ATTRIBUTE_READONLY);
  ToolProcess tool(Program(), "\"-N\" \"ExportInfo.ini\"");
  EXPECT_EQ(tool.WaitForExit(), 0u);
  const std::string prefix = "MigranoRestore-" + std::to_string(tool.Id()) + "-";
  for (const std::string& name : FilesIn(TemporaryFolder()))
    EXPECT_NE(name.rfind(prefix, 0), 0u) << name;
  EXPECT_EQ(Snapshot(kPrinterKey), printerSeed_);
}

// `base` (a folder) and folders under it, named so that the deepest one's path is `length`
// characters long.
std::string FolderOfLength(std::string base, size_t length) {
  if (base.back() == '\\') base.pop_back();
  const size_t extra = length - base.size();
  const size_t parts = (extra + 100) / 101;
  std::string path = base;
  for (size_t i = 0; i < parts; ++i) {
    const size_t part = extra / parts + (i < extra % parts ? 1 : 0);
    path += "\\" + std::string(part - 1, 'd');
    CreateDirectoryA(path.c_str(), nullptr);
  }
  return path;
}

// A package folder too deep for the names the import looks for gave 7, 10 or 11 by its length,
// with the files all there: one code whatever the length, nothing changed.
TEST_F(ProgramTest, AFolderTooDeepForThePackageIsOneErrorWhateverItsLength) {
  for (size_t length = 241; length <= 245; ++length) {
    SCOPED_TRACE(length);
    ScratchFolder scratch;
    const std::string deep = FolderOfLength(scratch.Path(), length);
    ASSERT_EQ(deep.size(), length);
    for (const std::string& name : FilesIn(folder_)) CopyInto(folder_ + name, deep + "\\" + name);
    const RegistrySnapshot printerBefore = Snapshot(kPrinterKey);
    ToolProcess tool(deep + "\\Migrano.exe", "\"-N\" \"ExportInfo.ini\"");
    HWND results = tool.WaitForDialog(kResultsCaption);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(ControlText(results, kResultText), L"The import file path is too long");
    Press(results, IDOK);
    EXPECT_EQ(tool.WaitForExit(), 11u);
    EXPECT_EQ(Snapshot(kPrinterKey), printerBefore);
    EXPECT_EQ(StubLog(), "");
  }
}

// A program folder with characters outside the ANSI code page is one the program cannot name:
// the program's own path, not a missing index file.
TEST_F(ProgramTest, AFolderOutsideTheCodePageIsTheProgramFolderError) {
  const std::wstring base(tool_.Path().begin(), tool_.Path().end());
  const std::wstring folder = base + L"\u4E2D\u6587 \U0001F600";
  if (!CreateDirectoryW(folder.c_str(), nullptr)) {
    // Wine names files in the Unix locale's character set; the entry
    // tool_program_test_wide_names runs this case under C.UTF-8.
    char locale[64] = {};
    GetEnvironmentVariableA("LC_ALL", locale, sizeof locale);
    if (std::string(locale) != "C.UTF-8") GTEST_SKIP() << "no such folder under this locale";
    FAIL() << "no folder of that name could be made";
  }
  const std::wstring from(folder_.begin(), folder_.end());
  for (const std::string& name : FilesIn(folder_)) {
    const std::wstring wide(name.begin(), name.end());
    ASSERT_TRUE(CopyFileW((from + wide).c_str(), (folder + L"\\" + wide).c_str(), FALSE));
  }
  ToolProcess tool(folder + L"\\Migrano.exe", L"\"-N\" \"ExportInfo.ini\"");
  HWND results = tool.WaitForDialog(kResultsCaption);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(ControlText(results, kResultText),
            L"The program folder path could not be read in full");
  Press(results, IDOK);
  EXPECT_EQ(tool.WaitForExit(), 13u);
  EXPECT_NE(Snapshot(kPrinterKey), printerSeed_);
  EXPECT_EQ(StubLog(), "");
  for (const std::string& name : FilesIn(folder_)) {
    const std::wstring wide(name.begin(), name.end());
    DeleteFileW((folder + L"\\" + wide).c_str());
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
