// The export engine under Wine against the real registry and file system of a scratch prefix.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tool/recording_sink.h"
#include "tests/tool/tool_fixture.h"
#include "tool/settings_engine.h"

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;
using tool::ExportOptions;
using tool::ResultState;

namespace {

// The clock every export here is given, so the export folder's name is known in advance: 2025, 3,
// 4, 17, 5, 9 is expected as kStamp, each field after the year padded to two digits (3 becomes 03,
// 9 becomes 09).
const tool::LocalTime kNoon = {2025, 3, 4, 17, 5, 9};
const char kStamp[] = "2025-03-04-17-05-09";

// Each test starts from both class keys seeded and a full package in a fresh scratch folder, so
// exports made through the fixture land under tool_ with the fixed stamp.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedClassKey(kPrinterKey);
    SeedClassKey(kDrawerKey);
    PopulatePackage(tool_.Path());
  }
  // Passes the fixed clock, the shared services and the fixture's sink; folder stays null when the
  // test does not need the path of the folder that was made.
  bool Export(const ExportOptions& options, std::string* folder = nullptr) {
    return tool::ExportSettings(
        options, tool_.Path(), [] { return kNoon; }, system_, sink_, folder);
  }
  ScratchFolder tool_;
  tool::SystemServices system_;
  RecordingSink sink_;
};

struct ExportCase {
  ExportOptions options;
  std::set<std::string> files;
};

// Each case exports into its own scratch folder, and the set it expects is the files every export
// copies plus those its boxes add.
TEST_F(ExportTest, EachCombinationOfBoxesCopiesExactlyItsFiles) {
  const std::set<std::string> always = {"ExportInfo.ini", "Serivo.dll", "Parivo.dll",
                                        "Usbivo.dll",     "Netivo.dll", "Migrano.exe"};
  // Takes the extra names by value, so each case builds its own set and no case's files leak into
  // the next.
  auto with = [&](std::set<std::string> extra) {
    extra.insert(always.begin(), always.end());
    return extra;
  };
  // The boxes go printer, drawer, then three more; going by the rows, the third adds the three
  // .inf files, the fourth the two Tessar programs and the fifth the Lumbrel pair and
  // Quorvane.exe.
  const ExportCase cases[] = {
      {{true, false, true, true, false},
       with({"POSPrinter.export", "OPOSPOSPrinter.ocx", "Rimvale.inf", "Hoskar.inf", "Dunmere.inf",
             "Tessarine.exe", "Tessaro.exe"})},
      {{false, true, false, false, false}, with({"CashDrawer.export", "OPOSCashDrawer.ocx"})},
      {{false, false, false, false, false}, with({})},
      {{true, true, false, false, true},
       with({"POSPrinter.export", "CashDrawer.export", "OPOSPOSPrinter.ocx", "OPOSCashDrawer.ocx",
             "Lumbrel.ocx", "Lumbrel.exe", "Quorvane.exe"})},
      {{false, false, true, false, false}, with({"Rimvale.inf", "Hoskar.inf", "Dunmere.inf"})},
      {{false, false, false, true, false}, with({"Tessarine.exe", "Tessaro.exe"})},
  };
  int index = 0;
  for (const ExportCase& c : cases) {
    SCOPED_TRACE("case " + std::to_string(index++));
    // A new folder per case keeps the fixed stamp free: in one folder the second export would get
    // the "(1)" name that a later test expects.
    ScratchFolder tool;
    PopulatePackage(tool.Path());
    RecordingSink sink;
    std::string folder;
    ASSERT_TRUE(tool::ExportSettings(
        c.options, tool.Path(), [] { return kNoon; }, system_, sink, &folder));
    // The folder is the tool path plus the stamp with nothing between them, so Path() must end in
    // a separator.
    EXPECT_EQ(folder, tool.Path() + kStamp);
    EXPECT_THAT(FilesIn(folder), UnorderedElementsAreArray(c.files));
    EXPECT_THAT(sink.messages, ElementsAre(Message{ResultState::Success, "Save Successfully !!!"}));
    // The copies are the package's files, byte for byte.
    EXPECT_EQ(ReadFile(folder + "\\Migrano.exe"), "program");
  }
}

// The index must hold the two flags, plus a digest line for each chosen class, in
// printer-then-drawer order.
TEST_F(ExportTest, IndexFileHoldsExactlyTheChosenClasses) {
  const struct {
    bool printer, drawer;
    const char* bytes;
  } cases[] = {
      {true, true, "[ExportedOposInfo]\r\nPOSPrinter=1\r\nCashDrawer=1\r\n"},
      {true, false, "[ExportedOposInfo]\r\nPOSPrinter=1\r\nCashDrawer=0\r\n"},
      {false, true, "[ExportedOposInfo]\r\nPOSPrinter=0\r\nCashDrawer=1\r\n"},
      {false, false, "[ExportedOposInfo]\r\nPOSPrinter=0\r\nCashDrawer=0\r\n"},
  };
  for (const auto& c : cases) {
    ScratchFolder tool;
    PopulatePackage(tool.Path());
    RecordingSink sink;
    std::string folder;
    ExportOptions options;
    options.printer = c.printer;
    options.drawer = c.drawer;
    ASSERT_TRUE(tool::ExportSettings(
        options, tool.Path(), [] { return kNoon; }, system_, sink, &folder));
    // The two flags as they always were, then the digest of each saved class key.
    std::string expected = c.bytes, digest;
    // The digests come from the services after the export, so the class keys must not change
    // between the two.
    if (c.printer) {
      ASSERT_TRUE(system_.ClassKeyDigest(kPrinterKey, &digest));
      expected += "POSPrinterDigest=" + digest + "\r\n";
    }
    if (c.drawer) {
      ASSERT_TRUE(system_.ClassKeyDigest(kDrawerKey, &digest));
      expected += "CashDrawerDigest=" + digest + "\r\n";
    }
    EXPECT_EQ(ReadFile(folder + "\\ExportInfo.ini"), expected);
    // digest keeps the last one read, the drawer's when both are chosen, and it is 64 characters
    // long; with no class chosen it is never filled and stays empty.
    EXPECT_EQ(digest.size(), c.printer || c.drawer ? 64u : 0u);
  }
}

// A missing printer key fails before any folder exists. The drawer half reuses tool_, which is
// still empty, with a sink of its own so the first failure does not appear in its list.
TEST_F(ExportTest, MissingClassKeyStopsBeforeAnyFolderIsMade) {
  DeleteKeyTree(kPrinterKey);
  EXPECT_FALSE(Export({true, false, true, true, false}));
  EXPECT_THAT(sink_.messages,
              ElementsAre(Message{ResultState::Failure, "POSPrinter cannot exported"}));
  EXPECT_TRUE(FoldersIn(tool_.Path()).empty());

  RecordingSink drawerSink;
  DeleteKeyTree(kDrawerKey);
  EXPECT_FALSE(tool::ExportSettings(
      {false, true, false, false, false}, tool_.Path(), [] { return kNoon; }, system_, drawerSink));
  EXPECT_THAT(drawerSink.messages,
              ElementsAre(Message{ResultState::Failure, "CashDrawer cannot exported"}));
  EXPECT_TRUE(FoldersIn(tool_.Path()).empty());
}

// Both exports run at the same fixed second: the second one must take the "(1)" name and leave the
// first folder's files as they were.
TEST_F(ExportTest, TwoExportsInOneSecondGetTheirOwnFolders) {
  std::string first, second;
  ASSERT_TRUE(Export({true, false, false, false, false}, &first));
  ASSERT_TRUE(Export({false, true, false, false, false}, &second));
  EXPECT_EQ(first, tool_.Path() + kStamp);
  EXPECT_EQ(second, tool_.Path() + kStamp + "(1)");
  EXPECT_THAT(ReadFile(first + "\\ExportInfo.ini"),
              ::testing::StartsWith(
                  "[ExportedOposInfo]\r\nPOSPrinter=1\r\nCashDrawer=0\r\nPOSPrinterDigest="));
  EXPECT_THAT(ReadFile(second + "\\ExportInfo.ini"),
              ::testing::StartsWith(
                  "[ExportedOposInfo]\r\nPOSPrinter=0\r\nCashDrawer=1\r\nCashDrawerDigest="));
  EXPECT_TRUE(FilesIn(first).count("POSPrinter.export"));
  EXPECT_FALSE(FilesIn(second).count("POSPrinter.export"));
}

// The plain stamp folder is taken by the first export and "(1)" to "(99)" are made here, so the
// test expects the export to give up with no name left. The printer key is then changed, so that a
// rewrite of the earlier folder would show up in the byte-for-byte comparison.
TEST_F(ExportTest, NoNewFolderLeavesEveryEarlierExportAlone) {
  std::string earlier;
  ASSERT_TRUE(Export({true, true, true, true, true}, &earlier));
  std::map<std::string, std::string> before;
  for (const std::string& name : FilesIn(earlier)) before[name] = ReadFile(earlier + "\\" + name);
  for (int n = 1; n <= 99; ++n)
    CreateDirectoryA((tool_.Path() + kStamp + "(" + std::to_string(n) + ")").c_str(), nullptr);
  SetString(kPrinterKey, "Front", "Changed");

  RecordingSink sink;
  EXPECT_FALSE(tool::ExportSettings(
      {true, true, true, true, true}, tool_.Path(), [] { return kNoon; }, system_, sink));
  EXPECT_THAT(sink.messages,
              ElementsAre(Message{ResultState::Failure, "Failed to create a new export folder"}));
  std::map<std::string, std::string> after;
  for (const std::string& name : FilesIn(earlier)) after[name] = ReadFile(earlier + "\\" + name);
  EXPECT_EQ(after, before);
  // The last taken name stays empty: the failed export wrote nothing into a folder it did not
  // make.
  EXPECT_TRUE(FilesIn(tool_.Path() + kStamp + "(99)").empty());
}

// Share mode 0 keeps the package's Hoskar.inf open, so the export cannot read it. The third box is
// on, so Hoskar.inf is one of the files it copies.
TEST_F(ExportTest, ACopyThatFailsIsAFailureNamingTheFile) {
  // A file that is there but cannot be read: held open without sharing.
  HANDLE held = CreateFileA((tool_ / "Hoskar.inf").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Export({true, false, true, false, false}));
  // The handle is closed before the checks, so the scratch folder can later be removed.
  CloseHandle(held);
  EXPECT_THAT(sink_.messages,
              ElementsAre(Message{ResultState::Failure, "Failed to copy Hoskar.inf"}));
  // The hive file, the index and the files copied before it went with the folder.
  EXPECT_TRUE(FoldersIn(tool_.Path()).empty());
}

// With the optional files deleted, the export still succeeds and holds only the hives, the index
// and the files every export copies.
TEST_F(ExportTest, AbsentOptionalFilesAreSilentButARequiredOneFailsBeforeAnythingIsWritten) {
  for (const std::string& name : kOptionalPackageFiles) DeleteFileA((tool_ / name).c_str());
  std::string folder;
  EXPECT_TRUE(Export({true, true, true, true, true}, &folder));
  EXPECT_THAT(FilesIn(folder),
              UnorderedElementsAreArray(std::set<std::string>{
                  "POSPrinter.export", "CashDrawer.export", "ExportInfo.ini", "Serivo.dll",
                  "Parivo.dll", "Usbivo.dll", "Netivo.dll", "Migrano.exe"}));

  // Each required file is removed in a fresh package of its own; the failure names that file and
  // no folder is made.
  for (const char* required : {"Netivo.dll", "Migrano.exe"}) {
    ScratchFolder tool;
    PopulatePackage(tool.Path());
    DeleteFileA((tool / required).c_str());
    RecordingSink sink;
    EXPECT_FALSE(tool::ExportSettings(
        {true, false, false, false, false}, tool.Path(), [] { return kNoon; }, system_, sink));
    EXPECT_THAT(sink.messages, ElementsAre(Message{
                                   ResultState::Failure,
                                   std::string(required) + " is missing from the program folder"}));
    EXPECT_TRUE(FoldersIn(tool.Path()).empty());
  }
}

// The folder grows 14 characters at a time up to at least 230; adding the 19-character stamp and a
// file such as POSPrinter.export brings the full paths past 260 characters.
TEST_F(ExportTest, AToolFolderTooDeepForThePathsIsAFailureNotAnOverrun) {
  std::string deep = tool_.Path();
  while (deep.size() < 230) {
    deep += "deeper-folder\\";
    CreateDirectoryA(deep.c_str(), nullptr);
  }
  PopulatePackage(deep);
  RecordingSink sink;
  EXPECT_FALSE(tool::ExportSettings(
      {true, false, false, false, false}, deep, [] { return kNoon; }, system_, sink));
  EXPECT_THAT(sink.messages,
              ElementsAre(Message{ResultState::Failure, "The export folder path is too long"}));
  EXPECT_TRUE(FoldersIn(deep).empty());
}

// Only the backup privilege is refused; every other service keeps its normal behaviour, so the
// failure can only come from that step.
class RefusingBackup : public tool::SystemServices {
 public:
  bool EnableBackupPrivilege() override { return false; }
};

TEST_F(ExportTest, RefusedBackupPrivilegeIsFailedToEnable) {
  RefusingBackup refusing;
  EXPECT_FALSE(tool::ExportSettings(
      {true, false, false, false, false}, tool_.Path(), [] { return kNoon; }, refusing, sink_));
  EXPECT_THAT(sink_.messages, ElementsAre(Message{ResultState::Failure, "Failed to enable"}));
}

}  // namespace
