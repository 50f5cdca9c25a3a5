// The import engine under Wine: restores from hive files that the export itself wrote, and
// registers stub libraries that log their order.
#include <windows.h>
#include <shlwapi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tool/recording_sink.h"
#include "tests/tool/tool_fixture.h"
#include "tool/settings_engine.h"

using ::testing::ElementsAre;
using tool::ResultState;

namespace {

// The same fixed clock as the export tests; SetUp's export therefore gets the stamp
// 2025-03-04-17-05-09.
const tool::LocalTime kNoon = {2025, 3, 4, 17, 5, 9};
const Message kRestored{ResultState::Success, "Restore Successfully !!!"};
// The order the stubs must be called in: the four libraries, then the printer's control, then the
// drawer's, each name followed by a semicolon.
const char kAllRegistered[] =
    "Serivo.dll;Parivo.dll;Usbivo.dll;Netivo.dll;OPOSPOSPrinter.ocx;OPOSCashDrawer.ocx;";
const char kLibrariesRegistered[] = "Serivo.dll;Parivo.dll;Usbivo.dll;Netivo.dll;";

// Builds the single failure message a test expects the sink to hold.
Message Failure(const char* text) { return {ResultState::Failure, text}; }

// An export folder made by the export from seeded class keys, the stubs' log cleared.
class ImportTest : public ::testing::Test {
 protected:
  // The snapshots are taken after seeding and before any change, so they are what a restore must
  // give back. The export runs with all five boxes, so every hive and control is in folder_.
  void SetUp() override {
    SeedClassKey(kPrinterKey);
    SeedClassKey(kDrawerKey);
    printerSeed_ = Snapshot(kPrinterKey);
    drawerSeed_ = Snapshot(kDrawerKey);
    PopulatePackage(tool_.Path());
    RecordingSink exportSink;
    ASSERT_TRUE(tool::ExportSettings(
        {true, true, true, true, true}, tool_.Path(), [] { return kNoon; }, system_, exportSink,
        &folder_));
    // Tests add file names to folder_ directly, so it gets its separator here.
    folder_ += "\\";
    // Clearing the stub log here means each test's log holds only the calls its own import makes.
    ResetStubs();
  }

  // Changes both class keys: a value altered, a stale device added, a device deleted.
  void ChangeRegistry() {
    // Three kinds of change per class key: a restore must overwrite the changed value, remove the
    // stale device and bring back the deleted one.
    for (const char* key : {kPrinterKey, kDrawerKey}) {
      SetString(std::string(key) + "\\Device1", "Port", "COM9");
      SetString(std::string(key) + "\\Stale", "Port", "LPT1");
      DeleteKeyTree((std::string(key) + "\\Device2").c_str());
    }
  }

  // Writes only the two flags, with no digest lines, and replaces whatever index the export wrote.
  void WriteIndex(const std::string& printer, const std::string& drawer) {
    WriteFile(folder_ + "ExportInfo.ini",
              "[ExportedOposInfo]\r\nPOSPrinter=" + printer + "\r\nCashDrawer=" + drawer + "\r\n");
  }

  // Success messages are shown; registerUtility chooses whether Lumbrel.ocx is registered, and
  // another services object can be put in place of the fixture's.
  int Import(bool registerUtility = false, tool::SystemServices* system = nullptr) {
    return tool::ImportFromFolder(folder_, "ExportInfo.ini", registerUtility, true,
                                  system ? *system : system_, sink_);
  }

  ScratchFolder tool_;
  std::string folder_;
  tool::SystemServices system_;
  RecordingSink sink_;
  RegistrySnapshot printerSeed_, drawerSeed_;
};

// The key is checked as changed first, so the equality after the import shows a real restore. The
// stale device being gone shows the key was replaced whole, not merged.
TEST_F(ImportTest, RoundTripRestoresBothClassKeysWholeAndRegistersInOrder) {
  ChangeRegistry();
  ASSERT_NE(Snapshot(kPrinterKey), printerSeed_);
  EXPECT_EQ(Import(), 0);
  EXPECT_EQ(Snapshot(kPrinterKey), printerSeed_);
  EXPECT_EQ(Snapshot(kDrawerKey), drawerSeed_);
  EXPECT_FALSE(KeyExists(std::string(kPrinterKey) + "\\Stale"));
  EXPECT_EQ(StubLog(), kAllRegistered);
  EXPECT_THAT(sink_.messages, ElementsAre(kRestored));
}

// Only the chosen class key comes back; the other must stay exactly as ChangeRegistry left it, and
// only the chosen class's control follows the four libraries in the log.
TEST_F(ImportTest, RoundTripForEachClassAlone) {
  const struct {
    const char* printer;
    const char* drawer;
    const char* log;
  } cases[] = {{"1", "0", "Serivo.dll;Parivo.dll;Usbivo.dll;Netivo.dll;OPOSPOSPrinter.ocx;"},
               {"0", "1", "Serivo.dll;Parivo.dll;Usbivo.dll;Netivo.dll;OPOSCashDrawer.ocx;"}};
  // Each round changes the keys again and takes new snapshots, so the second round starts from the
  // state the first round left.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("printer ") + c.printer);
    ChangeRegistry();
    const RegistrySnapshot printerChanged = Snapshot(kPrinterKey),
                           drawerChanged = Snapshot(kDrawerKey);
    WriteIndex(c.printer, c.drawer);
    ResetStubs();
    RecordingSink sink;
    EXPECT_EQ(tool::ImportFromFolder(folder_, "ExportInfo.ini", false, true, system_, sink), 0);
    // The class restored in this round is read from its flag: "1" means the printer, otherwise the
    // drawer.
    const bool printer = c.printer[0] == '1';
    EXPECT_EQ(Snapshot(kPrinterKey), printer ? printerSeed_ : printerChanged);
    EXPECT_EQ(Snapshot(kDrawerKey), printer ? drawerChanged : drawerSeed_);
    EXPECT_EQ(StubLog(), c.log);
    EXPECT_THAT(sink.messages, ElementsAre(kRestored));
  }
}

// A flag reads as the system's profile reader gives it; one that is neither 0 nor 1, or missing,
// is a damaged index, refused before anything changes.
TEST_F(ImportTest, IndexFlagsOtherThanZeroOrOneAreRefused) {
  // A quoted, blank-padded "1" is expected to read as 1, while "01" is refused: the flag is judged
  // by its text, not by its numeric value.
  const struct {
    const char* printer;
    const char* drawer;
    const char* log;  // null: refused
  } cases[] = {
      {"0", "0", kLibrariesRegistered},
      {" \"1\" ", "0", "Serivo.dll;Parivo.dll;Usbivo.dll;Netivo.dll;OPOSPOSPrinter.ocx;"},
      {"1", "2", nullptr},
      {"abc", "0", nullptr},
      {"", "0", nullptr},
      {"1", "01", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("POSPrinter=") + c.printer + " CashDrawer=" + c.drawer);
    ChangeRegistry();
    const RegistrySnapshot printerChanged = Snapshot(kPrinterKey),
                           drawerChanged = Snapshot(kDrawerKey);
    WriteIndex(c.printer, c.drawer);
    ResetStubs();
    RecordingSink sink;
    const int result = tool::ImportFromFolder(folder_, "ExportInfo.ini", false, true, system_, sink);
    // The drawer key never comes back in any row, since its flag is either 0 or the whole index is
    // refused.
    EXPECT_EQ(Snapshot(kDrawerKey), drawerChanged);
    if (!c.log) {
      EXPECT_EQ(result, -10);
      EXPECT_THAT(sink.messages, ElementsAre(Failure("Exported ini file is damaged")));
      EXPECT_EQ(StubLog(), "");
      EXPECT_EQ(Snapshot(kPrinterKey), printerChanged);
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(StubLog(), c.log);
    // The printer key is restored exactly in the rows whose log includes the printer's control.
    if (std::string(c.log).find("OPOSPOSPrinter") == std::string::npos) {
      EXPECT_EQ(Snapshot(kPrinterKey), printerChanged);
    } else {
      EXPECT_EQ(Snapshot(kPrinterKey), printerSeed_);
    }
    EXPECT_THAT(sink.messages, ElementsAre(kRestored));
  }
}

// One row per failure: exactly one message, the failure's, and nothing registered after it.
TEST_F(ImportTest, FailuresShowOneMessageAndStop) {
  // Each row changes a fresh export folder through setup, then gives the return code, the one
  // message and the stub log it expects.
  struct Row {
    const char* name;
    std::function<void(const std::string& folder)> setup;
    bool registerUtility;
    int result;
    const char* message;
    const char* log;
  };
  // The codes: -10 for a missing or unusable file in the folder, -6 for the libraries, -4 and -5
  // for restoring the printer and the drawer, -7 and -8 for the two controls, -9 for the utility.
  const Row rows[] = {
      {"no printer hive",
       [](const std::string& f) { DeleteFileA((f + "POSPrinter.export").c_str()); }, false, -10,
       "There is no exported printer file.", ""},
      {"no drawer hive",
       [](const std::string& f) { DeleteFileA((f + "CashDrawer.export").c_str()); }, false, -10,
       "There is no exported drawer file.", ""},
      {"hive is a folder",
       [](const std::string& f) {
         // A folder named like the hive still counts as no exported file, so the check wants a
         // file, not only an existing path.
         DeleteFileA((f + "POSPrinter.export").c_str());
         CreateDirectoryA((f + "POSPrinter.export").c_str(), nullptr);
       },
       false, -10, "There is no exported printer file.", ""},
      {"no index file", [](const std::string& f) { DeleteFileA((f + "ExportInfo.ini").c_str()); },
       false, -10, "Exported ini file is not exist", ""},
      {"Netivo missing", [](const std::string& f) { DeleteFileA((f + "Netivo.dll").c_str()); },
       false, -6, "SCO Register failed !!!", "Serivo.dll;Parivo.dll;Usbivo.dll;"},
      {"Netivo not a library",
       [](const std::string& f) { WriteFile(f + "Netivo.dll", "MZ not really"); }, false, -6,
       "SCO Register failed !!!", "Serivo.dll;Parivo.dll;Usbivo.dll;"},
      {"garbage printer hive",
       [](const std::string& f) { WriteFile(f + "POSPrinter.export", "garbage\r\n\x01\x02"); },
       false, -4, "Failed to restore printer", ""},
      {"drawer control fails",
       [](const std::string&) { SetStubResult("OPOSCashDrawer.ocx", E_FAIL); }, false, -8,
       "Drawer CCO Register failed !!!", kAllRegistered},
      {"printer control fails",
       [](const std::string&) { SetStubResult("OPOSPOSPrinter.ocx", E_FAIL); }, false, -7,
       "Printer CCO Register failed !!!",
       "Serivo.dll;Parivo.dll;Usbivo.dll;Netivo.dll;OPOSPOSPrinter.ocx;"},
      // A control object to be registered is looked for before anything is changed.
      {"printer control missing",
       [](const std::string& f) { DeleteFileA((f + "OPOSPOSPrinter.ocx").c_str()); }, false, -7,
       "Printer CCO Register failed !!!", ""},
      {"drawer control missing",
       [](const std::string& f) { DeleteFileA((f + "OPOSCashDrawer.ocx").c_str()); }, false, -8,
       "Drawer CCO Register failed !!!", ""},
      {"utility missing", [](const std::string& f) { DeleteFileA((f + "Lumbrel.ocx").c_str()); },
       true, -9, "Utility Register failed !!!", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The setups delete or overwrite files, so each row gets its own package and export instead of
    // sharing folder_.
    ScratchFolder tool;
    PopulatePackage(tool.Path());
    RecordingSink exportSink;
    std::string folder;
    ASSERT_TRUE(tool::ExportSettings(
        {true, true, true, true, true}, tool.Path(), [] { return kNoon; }, system_, exportSink,
        &folder));
    folder += "\\";
    ChangeRegistry();
    const RegistrySnapshot printerChanged = Snapshot(kPrinterKey);
    ResetStubs();
    // The setup runs after ResetStubs, so a result set with SetStubResult stays in force for this
    // row's import.
    row.setup(folder);
    RecordingSink sink;
    EXPECT_EQ(
        tool::ImportFromFolder(folder, "ExportInfo.ini", row.registerUtility, true, system_, sink),
        row.result);
    EXPECT_THAT(sink.messages, ElementsAre(Failure(row.message)));
    EXPECT_EQ(StubLog(), row.log);
    // When the log holds names, the row's failure came after registration had begun, and the
    // printer key is not checked.
    if (std::string(row.log).empty()) {  // nothing registered: nothing restored either
      EXPECT_EQ(Snapshot(kPrinterKey), printerChanged);
    }
  }
}

// Both files are checked before either class key is replaced: a damaged drawer file leaves the
// printer key as it was too.
TEST_F(ImportTest, ADamagedSecondFileLeavesTheFirstClassKeyAlone) {
  // Cutting the drawer hive in half breaks it; the -5 result and the untouched printer key show
  // that both files are checked before either key is replaced.
  ChangeRegistry();
  const RegistrySnapshot printerChanged = Snapshot(kPrinterKey),
                         drawerChanged = Snapshot(kDrawerKey);
  const std::string drawerFile = ReadFile(folder_ + "CashDrawer.export");
  WriteFile(folder_ + "CashDrawer.export", drawerFile.substr(0, drawerFile.size() / 2));
  EXPECT_EQ(Import(), -5);
  EXPECT_THAT(sink_.messages, ElementsAre(Failure("Failed to restore drawer")));
  EXPECT_EQ(Snapshot(kPrinterKey), printerChanged);
  EXPECT_EQ(Snapshot(kDrawerKey), drawerChanged);
  EXPECT_EQ(StubLog(), "");
}

// The drawer's key fails to be replaced after the printer's was: the printer's goes back too.
class FailingDrawerReplace : public tool::SystemServices {
 public:
  // Fails only the drawer's replacement, with -2; the printer's goes through the real service, so
  // putting it back has something to undo.
  int ReplaceClassKey(const char* subkey, const std::string& file,
                      const std::string& digest) override {
    if (std::string(subkey) == kDrawerKey) return -2;
    return SystemServices::ReplaceClassKey(subkey, file, digest);
  }
};

// The import reports -5 whatever the failing call returned. The backup parent key must not exist
// afterwards: nothing from the rollback is left in the registry.
TEST_F(ImportTest, ADrawerThatFailsToBeReplacedPutsThePrinterBack) {
  ChangeRegistry();
  const RegistrySnapshot printerChanged = Snapshot(kPrinterKey),
                         drawerChanged = Snapshot(kDrawerKey);
  FailingDrawerReplace failing;
  EXPECT_EQ(Import(false, &failing), -5);
  EXPECT_THAT(sink_.messages, ElementsAre(Failure("Failed to restore drawer")));
  EXPECT_EQ(Snapshot(kPrinterKey), printerChanged);
  EXPECT_EQ(Snapshot(kDrawerKey), drawerChanged);
  EXPECT_FALSE(KeyExists(tool::kBackupParentKey));
  EXPECT_EQ(StubLog(), "");
}

// S_FALSE from a library's registration counts as success, and the later libraries and controls
// still run.
TEST_F(ImportTest, ALibraryAnsweringSFalseHasRegistered) {
  SetStubResult("Usbivo.dll", S_FALSE);
  EXPECT_EQ(Import(), 0);
  EXPECT_EQ(StubLog(), kAllRegistered);
  EXPECT_THAT(sink_.messages, ElementsAre(kRestored));
}

// The utility's control is registered last, after the drawer's, and only when registerUtility is
// true.
TEST_F(ImportTest, TheUtilityControlIsRegisteredOnlyWhenChosen) {
  EXPECT_EQ(Import(false), 0);
  EXPECT_EQ(StubLog(), kAllRegistered);
  ResetStubs();
  RecordingSink sink;
  EXPECT_EQ(tool::ImportFromFolder(folder_, "ExportInfo.ini", true, true, system_, sink), 0);
  EXPECT_EQ(StubLog(), std::string(kAllRegistered) + "Lumbrel.ocx;");
}

// An empty index name gets the same -10 and message as an index file that does not exist.
TEST_F(ImportTest, AnEmptyIndexNameIsNoIndexFile) {
  EXPECT_EQ(tool::ImportFromFolder(folder_, "", false, true, system_, sink_), -10);
  EXPECT_THAT(sink_.messages, ElementsAre(Failure("Exported ini file is not exist")));
  EXPECT_EQ(StubLog(), "");
}

// Only the restore privilege is refused, so the -3 can only come from that step.
class RefusingRestore : public tool::SystemServices {
 public:
  bool EnableRestorePrivilege() override { return false; }
};

// A refused privilege changes no key and registers nothing.
TEST_F(ImportTest, RefusedRestorePrivilegeIsFailedToEnable) {
  ChangeRegistry();
  const RegistrySnapshot changed = Snapshot(kPrinterKey);
  RefusingRestore refusing;
  EXPECT_EQ(Import(false, &refusing), -3);
  EXPECT_THAT(sink_.messages, ElementsAre(Failure("Failed to enable")));
  EXPECT_EQ(Snapshot(kPrinterKey), changed);
  EXPECT_EQ(StubLog(), "");
}

// With both class keys deleted, the import creates them and fills them to match the seeded
// snapshots.
TEST_F(ImportTest, AMissingClassKeyIsCreatedAndRestored) {
  DeleteKeyTree(kPrinterKey);
  DeleteKeyTree(kDrawerKey);
  EXPECT_EQ(Import(), 0);
  EXPECT_EQ(Snapshot(kPrinterKey), printerSeed_);
  EXPECT_EQ(Snapshot(kDrawerKey), drawerSeed_);
}

// Device and value names are the user's: one with a character outside the ANSI code page
// (here Devanagari, in neither code page 1252 nor 949) must survive the round trip as well.
const std::wstring kWideDevice = L"Device\u0915";
const std::wstring kWideValue = L"Port\u0915";

// Copies the class key path one char to one wchar_t, then adds the device name, which may be
// outside the code page.
std::wstring WidePath(const char* classKey, const std::wstring& device) {
  const std::string key(classKey);
  return std::wstring(key.begin(), key.end()) + L"\\" + device;
}

// The size is in bytes and counts the terminating wide character.
void SetWideString(const std::wstring& path, const std::wstring& name, const std::wstring& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

// The value's text, or "<none>" when the key or value is missing.
std::wstring WideString(const std::wstring& path, const std::wstring& name) {
  // The size given is one wchar_t short of the buffer (126 of 128 bytes), so the zeroed last
  // element still ends the text even when the value fills what was passed.
  wchar_t text[64] = {};
  DWORD size = sizeof text - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, text,
                   &size) != ERROR_SUCCESS)
    return L"<none>";
  return text;
}

// The second export gets its own time, 18:00:00, so it makes a new folder that holds the
// wide-named device.
TEST_F(ImportTest, NamesOutsideTheCodePageRoundTrip) {
  const std::wstring device = WidePath(kPrinterKey, kWideDevice);
  SetWideString(device, kWideValue, L"COM\u0915");
  std::string folder;
  RecordingSink exportSink;
  ASSERT_TRUE(tool::ExportSettings(
      {true, true, true, true, true}, tool_.Path(),
      [] { return tool::LocalTime{2025, 3, 4, 18, 0, 0}; }, system_, exportSink, &folder));
  const RegistrySnapshot seeded = Snapshot(kPrinterKey);
  ResetStubs();

  // Changed once (the name must be found to be emptied), then again after the first import.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    SetWideString(device, kWideValue, L"COM9");
    SetString(std::string(kPrinterKey) + "\\Stale", "Port", "LPT1");
    RecordingSink sink;
    EXPECT_EQ(tool::ImportFromFolder(folder, "ExportInfo.ini", false, true, system_, sink), 0);
    EXPECT_THAT(sink.messages, ElementsAre(kRestored));
    EXPECT_EQ(WideString(device, kWideValue), L"COM\u0915");
    EXPECT_FALSE(KeyExists(std::string(kPrinterKey) + "\\Stale"));
    EXPECT_EQ(Snapshot(kPrinterKey), seeded);
  }
  // Removes the wide-named device, so it does not remain in the printer key.
  SHDeleteKeyW(HKEY_LOCAL_MACHINE, device.c_str());
}

// Writes exactly the bytes given, with no terminator added, so a value's size can differ from what
// its type suggests.
void SetRaw(const std::string& path, const char* name, DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Every form the system's save writes a value or key in (a long binary value over several lines,
// escapes, bytes that do not fit their type, a key class, an empty key) reads as whole: the
// export imports under its own index and under an older one, judged by its form alone.
TEST_F(ImportTest, EveryFormTheSaveWritesImportsWithAndWithoutDigests) {
  // Brackets, a blank and quotes in the key name itself.
  const std::string device = std::string(kPrinterKey) + "\\Device [1] \"quoted\"";
  std::string bytes;
  // i * 7 cut to a char gives 300 varied bytes, long enough for the saved value to run over
  // several lines, as checked after the export.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  SetRaw(device, "Long binary", REG_BINARY, bytes);
  SetRaw(device, "Empty binary", REG_BINARY, "");
  // Odd sizes: 2 bytes of REG_NONE, a REG_DWORD of 2 bytes, a REG_QWORD of 8.
  SetRaw(device, "None", REG_NONE, std::string("\0\1", 2));
  // Nine bytes: "one", NUL, "two", NUL and the closing NUL of the list.
  SetRaw(device, "Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9));
  SetRaw(device, "Expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15));
  // Fifteen bytes: 13 characters with quote, backslash, tab, CR, LF and a control byte, the
  // written NUL and the literal's own NUL, so the value ends in two NULs.
  SetRaw(device, "Escapes \"\\ \t", REG_SZ, std::string("a\"b\\c\td\re\nf\x01g\0", 15));
  SetRaw(device, "Quad", REG_QWORD, std::string("\1\2\3\4\5\6\7\x08", 8));
  SetRaw(device, "Short dword", REG_DWORD, std::string("\1\2", 2));
  SetRaw(device, "Big endian", REG_DWORD_BIG_ENDIAN, std::string("\0\0\1\2", 4));
  // A null name writes the key's default value, one NUL byte: an empty string.
  SetRaw(device, nullptr, REG_SZ, std::string("", 1));
  HKEY classed = nullptr;
  // The class "kind" is given at creation and must come back after the round trip.
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, (device + "\\Classed").c_str(), 0,
                      const_cast<char*>("kind"), 0, KEY_ALL_ACCESS, nullptr, &classed, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(classed);
  // The Level value only makes the three keys exist; deleting Deepest leaves Deeper with nothing
  // in it under Empty.
  SetRaw(device + "\\Empty\\Deeper\\Deepest", "Level", REG_SZ, std::string("x\0", 2));
  DeleteKeyTree((device + "\\Empty\\Deeper\\Deepest").c_str());  // an empty key under one
  std::string folder;
  RecordingSink exportSink;
  ASSERT_TRUE(tool::ExportSettings(
      {true, false, false, false, false}, tool_.Path(),
      [] { return tool::LocalTime{2025, 3, 4, 19, 0, 0}; }, system_, exportSink, &folder));
  folder += "\\";
  const RegistrySnapshot seeded = Snapshot(kPrinterKey);
  // The export's own index is kept, so the first round can put it back after WriteFile is used for
  // the older form.
  const std::string index = ReadFile(folder + "ExportInfo.ini");
  ASSERT_NE(ReadFile(folder + "POSPrinter.export").find("\\\n"), std::string::npos)
      << "no value over several lines";

  for (bool olderIndex : {false, true}) {
    SCOPED_TRACE(olderIndex ? "an older index" : "the export's index");
    WriteFile(folder + "ExportInfo.ini",
              olderIndex ? "[ExportedOposInfo]\r\nPOSPrinter=1\r\nCashDrawer=0\r\n" : index);
    // The device is deleted and a stale device added before each import, so the restore must both
    // rebuild and remove.
    DeleteKeyTree(device.c_str());
    SetString(std::string(kPrinterKey) + "\\Stale", "Port", "LPT1");
    RecordingSink sink;
    EXPECT_EQ(tool::ImportFromFolder(folder, "ExportInfo.ini", false, true, system_, sink), 0);
    EXPECT_THAT(sink.messages, ElementsAre(kRestored));
    EXPECT_EQ(Snapshot(kPrinterKey), seeded);
  }
  DeleteKeyTree(device.c_str());
}

// With showSuccess off, a successful import leaves the sink empty.
TEST_F(ImportTest, ShowSuccessOffShowsNothingOnSuccess) {
  EXPECT_EQ(tool::ImportFromFolder(folder_, "ExportInfo.ini", false, false, system_, sink_), 0);
  EXPECT_TRUE(sink_.messages.empty());
}

}  // namespace
