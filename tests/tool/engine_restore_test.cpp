// How the import replaces a class key: whole or not at all. Settings files that were cut short,
// altered or hold a registry link are refused with the class key byte-equal to before; a failure
// half way puts the old contents back; no temporary key outlives the import.
#include <windows.h>
#include <shlwapi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "tests/tool/recording_sink.h"
#include "tests/tool/tool_fixture.h"
#include "tool/registry_tree.h"
#include "tool/settings_engine.h"

using ::testing::ElementsAre;
using tool::ResultState;

namespace {

const tool::LocalTime kNoon = {2025, 3, 4, 17, 5, 9};
const Message kPrinterRestoreFailed{ResultState::Failure, "Failed to restore printer"};
const char kVictimKey[] = "SOFTWARE\\MigranoTestVictim";
const std::string kBackupKey = std::string(tool::kBackupParentKey) + "\\POSPrinter";

// Keys directly under HKEY_LOCAL_MACHINE that a restore of this process loaded its hive under.
std::vector<std::string> TemporaryHiveKeys() {
  return KeysUnderMachine("MigranoRestore-" + std::to_string(GetCurrentProcessId()) + "-");
}

// Files of the temporary folder that a restore of this process copied a hive file to (or that
// the system kept beside such a copy).
std::set<std::string> TemporaryHiveFiles() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string prefix = "MigranoRestore-" + std::to_string(GetCurrentProcessId()) + "-";
  std::set<std::string> names;
  for (const std::string& name : FilesIn(temp))
    if (name.rfind(prefix, 0) == 0) names.insert(name);
  return names;
}

// The registry's text for a REG_LINK value naming `target` (a native path).
std::string LinkValue(const std::string& target) {
  std::string hex = "\"SymbolicLinkValue\"=hex(6):";
  char byte[8];
  for (size_t i = 0; i < target.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%s%02x,00", i ? "," : "",
                  static_cast<unsigned char>(target[i]));
    hex += byte;
  }
  return hex + "\n";
}

// The first line of a settings file as this system's save writes it.
std::string HeaderLine(const std::string& file) { return file.substr(0, file.find('\n') + 1); }

// An export of seeded class keys; the printer key changed afterwards, the stubs' log cleared.
class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedClassKey(kPrinterKey);
    SeedClassKey(kDrawerKey);
    DeleteKeyTree(tool::kBackupParentKey);
    seed_ = Snapshot(kPrinterKey);
    PopulatePackage(tool_.Path());
    RecordingSink exportSink;
    ASSERT_TRUE(tool::ExportSettings(
        {true, false, false, false, false}, tool_.Path(), [] { return kNoon; }, system_, exportSink,
        &folder_));
    folder_ += "\\";
    hive_ = ReadFile(folder_ + "POSPrinter.export");
    index_ = ReadFile(folder_ + "ExportInfo.ini");
    ASSERT_NE(index_.find("POSPrinterDigest="), std::string::npos);
    ChangePrinterKey();
    ResetStubs();
  }

  void TearDown() override { DeleteKeyTree(kVictimKey); }

  // A value altered, a stale device added, a device deleted: the state the import starts from.
  void ChangePrinterKey() {
    SetString(std::string(kPrinterKey) + "\\Device1", "Port", "COM9");
    SetString(std::string(kPrinterKey) + "\\Stale", "Port", "LPT1");
    DeleteKeyTree((std::string(kPrinterKey) + "\\Device2").c_str());
    changed_ = Snapshot(kPrinterKey);
  }

  // An index as an older export wrote it: the flags only.
  void WriteOlderIndex() {
    WriteFile(folder_ + "ExportInfo.ini", "[ExportedOposInfo]\r\nPOSPrinter=1\r\nCashDrawer=0\r\n");
  }

  int Import(tool::SystemServices& system, RecordingSink& sink) {
    return tool::ImportFromFolder(folder_, "ExportInfo.ini", false, true, system, sink);
  }

  // What every refused or failed restore leaves: the class key as it was, no hive still loaded,
  // no copy aside, nothing registered.
  void ExpectUntouched(const RecordingSink& sink) {
    EXPECT_EQ(Snapshot(kPrinterKey), changed_);
    EXPECT_THAT(sink.messages, ElementsAre(kPrinterRestoreFailed));
    EXPECT_THAT(TemporaryHiveKeys(), ::testing::IsEmpty());
    EXPECT_THAT(TemporaryHiveFiles(), ::testing::IsEmpty());
    EXPECT_FALSE(KeyExists(tool::kBackupParentKey));
    EXPECT_EQ(StubLog(), "");
  }

  ScratchFolder tool_;
  std::string folder_, hive_, index_;
  tool::SystemServices system_;
  RegistrySnapshot seed_, changed_;
};

TEST_F(RestoreTest, DamagedOrAlteredSettingsFilesAreRefusedWithTheClassKeyUnchanged) {
  const std::string header = HeaderLine(hive_);
  const std::string device1 = "[Device1]";
  // Each under the index the export wrote and under an older one, without digests, where the
  // file's own form must tell (an altered value, whole by its form, only the digest can).
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> mutate;
    bool onlyTheDigestTells;
  } rows[] = {
      {"cut to its header line", [&](const std::string&) { return header; }, false},
      {"cut inside a line, half way",
       [](const std::string& h) {
         size_t at = h.size() / 2;
         while (h[at - 1] == '\n') ++at;
         return h.substr(0, at);
       },
       false},
      // At a line end every entry before the cut is whole: a file cut there is whole by its form.
      {"cut just after a line, half way",
       [](const std::string& h) { return h.substr(0, h.find('\n', h.size() / 2) + 1); }, true},
      {"its last line end cut", [](const std::string& h) { return h.substr(0, h.size() - 1); },
       false},
      {"header then garbage lines",
       [&](const std::string&) {
         return header + "garbage line\n[unclosed\n\"Port\"=hex(zz)\n\x01\x02\n";
       },
       false},
      {"a key with a 300-character name",
       [](const std::string& h) {
         return h + "\n[" + std::string(300, 'k') + "] 0\n\"Port\"=\"COM5\"\n";
       },
       false},
      {"a value altered",
       [](const std::string& h) {
         std::string altered = h;
         const size_t at = altered.find("\"COM1\"");
         if (at != std::string::npos) altered.replace(at, 6, "\"COM7\"");
         return altered;
       },
       true},
      {"not a settings file at all",
       [](const std::string&) { return std::string("garbage\r\n\x01\x02"); }, false},
  };
  ASSERT_NE(hive_.find(device1), std::string::npos);
  for (bool olderIndex : {false, true}) {
    for (const auto& row : rows) {
      if (olderIndex && row.onlyTheDigestTells) continue;
      SCOPED_TRACE(std::string(row.name) + (olderIndex ? ", older index" : ""));
      WriteFile(folder_ + "ExportInfo.ini", index_);
      if (olderIndex) WriteOlderIndex();
      WriteFile(folder_ + "POSPrinter.export", row.mutate(hive_));
      RecordingSink sink;
      EXPECT_EQ(Import(system_, sink), -4);
      ExpectUntouched(sink);
    }
  }

  // The digest record itself, over the whole file: empty, blank, not a digest, or another key's.
  const std::string otherDigest(64, 'a');
  WriteFile(folder_ + "POSPrinter.export", hive_);
  for (const std::string& record :
       {std::string(), std::string("   "), std::string("xyz"), otherDigest, otherDigest + "0"}) {
    SCOPED_TRACE("record " + record);
    WriteFile(folder_ + "ExportInfo.ini",
              "[ExportedOposInfo]\r\nPOSPrinter=1\r\nCashDrawer=0\r\nPOSPrinterDigest=" + record +
                  "\r\n");
    RecordingSink sink;
    EXPECT_EQ(Import(system_, sink), -4);
    ExpectUntouched(sink);
  }
}

// An export from an older tool has no digest: a file whole by its form is imported.
TEST_F(RestoreTest, AnIndexWithoutDigestsIsAnOlderExportAndStillImports) {
  WriteOlderIndex();
  RecordingSink sink;
  EXPECT_EQ(Import(system_, sink), 0);
  EXPECT_EQ(Snapshot(kPrinterKey), seed_);
  EXPECT_THAT(TemporaryHiveKeys(), ::testing::IsEmpty());
  EXPECT_FALSE(KeyExists(tool::kBackupParentKey));
}

// A settings file whose root or one of whose keys is a registry link naming a key outside the
// class key: refused, and neither the class key nor the named key changes (unloading the link
// used to delete the key it names).
TEST_F(RestoreTest, SettingsFilesHoldingALinkAreRefusedAndNothingOutsideChanges) {
  const std::string target = std::string("\\Registry\\Machine\\") + kVictimKey;
  const std::string header = HeaderLine(hive_) + "\n#arch=win64\n\n";
  const struct {
    const char* name;
    std::string file;
  } rows[] = {
      {"the root is a link", header + "[] 0\n#link\n" + LinkValue(target)},
      {"a device is a link",
       header + "[Device1] 0\n\"Port\"=\"COM1\"\n\n[Device3] 0\n#link\n" + LinkValue(target)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetString(std::string(kVictimKey) + "\\Inner", "Secret", "kept");
    SetString(kVictimKey, "Value", "kept");
    const RegistrySnapshot victim = Snapshot(kVictimKey);
    WriteOlderIndex();  // no digest to compare with: the link alone must stop it
    WriteFile(folder_ + "POSPrinter.export", row.file);
    RecordingSink sink;
    EXPECT_EQ(Import(system_, sink), -4);
    ExpectUntouched(sink);
    EXPECT_TRUE(KeyExists(kVictimKey));
    EXPECT_EQ(Snapshot(kVictimKey), victim);
  }
}

// The machine with one step of the restore made to fail or to misbehave; every other step real.
class FailingCopy : public tool::SystemServices {
 public:
  // Half way: the key emptied and one device copied, then a value that cannot be written.
  bool ReplaceKeyContents(HKEY target, HKEY source) override {
    tool::EmptyKey(target);
    HKEY device = nullptr;
    RegCreateKeyExA(target, "Device1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &device, nullptr);
    SHCopyKeyA(source, "Device1", device, 0);
    RegCloseKey(device);
    return false;
  }
};

class HalfDocumentedRestore : public tool::SystemServices {
 public:
  // Reports success after changing only part of the key.
  bool RestoreKeyFromFile(HKEY target, const std::string&) override {
    SHDeleteKeyA(target, "Device1");
    return true;
  }
};

class FailedDocumentedRestore : public tool::SystemServices {
 public:
  bool RestoreKeyFromFile(HKEY, const std::string&) override { return false; }
};

TEST_F(RestoreTest, AFailureHalfWayPutsTheOldClassKeyBack) {
  FailingCopy failingCopy;
  HalfDocumentedRestore halfRestore;
  FailedDocumentedRestore failedRestore;
  const struct {
    const char* name;
    tool::SystemServices* system;
  } rows[] = {{"the copy fails half way", &failingCopy},
              {"the documented restore changes part and reports success", &halfRestore},
              {"the documented restore fails", &failedRestore}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingSink sink;
    EXPECT_EQ(Import(*row.system, sink), -4);
    ExpectUntouched(sink);
  }
}

// Where the documented restore does the work (as on Windows) the key is not copied; where it
// reports success and changes nothing (this test system), the copy does it.
class DocumentedRestoreWorks : public tool::SystemServices {
 public:
  bool RestoreKeyFromFile(HKEY target, const std::string& file) override {
    bool done = false;
    if (RegLoadKeyA(HKEY_LOCAL_MACHINE, "MigranoTestRestore", file.c_str()) == ERROR_SUCCESS) {
      HKEY loaded = nullptr;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "MigranoTestRestore", 0, KEY_READ, &loaded) ==
          ERROR_SUCCESS) {
        done = tool::EmptyKey(target) && SHCopyKeyA(loaded, nullptr, target, 0) == ERROR_SUCCESS;
        RegCloseKey(loaded);
      }
      RegUnLoadKeyA(HKEY_LOCAL_MACHINE, "MigranoTestRestore");
    }
    return done;
  }
  bool ReplaceKeyContents(HKEY target, HKEY source) override {
    ++copies;
    return SystemServices::ReplaceKeyContents(target, source);
  }
  int copies = 0;
};

class CountingCopies : public tool::SystemServices {
 public:
  bool ReplaceKeyContents(HKEY target, HKEY source) override {
    ++copies;
    return SystemServices::ReplaceKeyContents(target, source);
  }
  int copies = 0;
};

TEST_F(RestoreTest, TheDocumentedRestoreIsUsedAndTheCopyOnlyWhenItChangedNothing) {
  DocumentedRestoreWorks documented;
  RecordingSink sink;
  EXPECT_EQ(Import(documented, sink), 0);
  EXPECT_EQ(Snapshot(kPrinterKey), seed_);
  EXPECT_EQ(documented.copies, 0);

  ChangePrinterKey();
  CountingCopies counting;
  RecordingSink countingSink;
  EXPECT_EQ(Import(counting, countingSink), 0);
  EXPECT_EQ(Snapshot(kPrinterKey), seed_);
  EXPECT_EQ(counting.copies, 1);
  EXPECT_FALSE(KeyExists(tool::kBackupParentKey));
}

// What a run that was ended during the restore left behind, and what the next import (here one
// that then refuses its own file) makes of it before it does anything else: a whole copy aside,
// marked so, over a half-emptied class key is put back; a copy still being made when the run
// ended (no mark yet, the class key untouched) is dropped, never put back over the whole key;
// and so is a whole one of a run that had committed its replacements (the class key is new).
TEST_F(RestoreTest, WhatAnEndedRunLeftAsideIsPutBackOnlyWhenTheCopyWasWhole) {
  const struct {
    const char* name;
    bool copyComplete, committed;
  } rows[] = {{"ended while the class key was replaced", true, false},
              {"ended while the old contents were copied aside", false, false},
              {"ended after it committed, while it dropped its copies", true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SeedClassKey(kPrinterKey);
    HKEY printer = nullptr, backup = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPrinterKey, 0, KEY_READ, &printer), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kBackupKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &backup, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    if (row.committed) {
      ASSERT_EQ(SHCopyKeyA(printer, nullptr, backup, 0), ERROR_SUCCESS);
      SetString(kBackupKey + "\\Old", "Port", "COM4");  // the contents before that run
      for (const char* value : {"POSPrinter", "Committed"})
        ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, tool::kBackupParentKey, value, REG_DWORD,
                                  &one, sizeof one),
                  ERROR_SUCCESS);
    } else if (row.copyComplete) {
      ASSERT_EQ(SHCopyKeyA(printer, nullptr, backup, 0), ERROR_SUCCESS);
      ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, tool::kBackupParentKey, "POSPrinter", REG_DWORD,
                                &one, sizeof one),
                ERROR_SUCCESS);
      DeleteKeyTree((std::string(kPrinterKey) + "\\Device1").c_str());
      DeleteKeyTree((std::string(kPrinterKey) + "\\Device2").c_str());
    } else {
      ASSERT_EQ(SHCopyKeyA(printer, "Device1", backup, 0), ERROR_SUCCESS);  // one device of two
    }
    RegCloseKey(printer);
    RegCloseKey(backup);

    WriteFile(folder_ + "POSPrinter.export", HeaderLine(hive_));
    RecordingSink sink;
    EXPECT_EQ(Import(system_, sink), -4);
    EXPECT_EQ(Snapshot(kPrinterKey), seed_);
    EXPECT_FALSE(KeyExists(tool::kBackupParentKey));
  }
}

// A few hundred settings files, each the export's file with random damage: every restore either
// brings in exactly what was exported or leaves the class key byte-equal to before, and leaves
// no hive loaded and no copy aside.
TEST_F(RestoreTest, MutatedSettingsFilesRestoreWholeOrChangeNothing) {
  std::string digest;
  const size_t at = index_.find("POSPrinterDigest=");
  digest = index_.substr(at + 17, 64);
  std::mt19937 random(20261216);
  const auto pick = [&](size_t bound) { return bound ? static_cast<size_t>(random() % bound) : 0; };
  int restored = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::string file = hive_;
    for (int edits = 1 + static_cast<int>(pick(3)); edits > 0; --edits) {
      switch (pick(5)) {
        case 0: file.resize(pick(file.size() + 1)); break;
        case 1:
          if (!file.empty()) file[pick(file.size())] = static_cast<char>(random());
          break;
        case 2:
          file.insert(pick(file.size() + 1), std::string(1 + pick(4), static_cast<char>(random())));
          break;
        case 3: {  // a line dropped
          const size_t start = file.rfind('\n', pick(file.size()));
          const size_t end = file.find('\n', start == std::string::npos ? 0 : start + 1);
          if (start != std::string::npos && end != std::string::npos)
            file.erase(start, end - start);
          break;
        }
        default: {  // a line repeated
          const size_t start = file.rfind('\n', pick(file.size()));
          const size_t end = file.find('\n', start == std::string::npos ? 0 : start + 1);
          if (start != std::string::npos && end != std::string::npos)
            file.insert(end, file.substr(start, end - start));
        }
      }
    }
    WriteFile(folder_ + "POSPrinter.export", file);
    const RegistrySnapshot before = Snapshot(kPrinterKey);
    const int result =
        system_.RestoreRegistryKey(kPrinterKey, folder_ + "POSPrinter.export", digest);
    if (result == 0) {
      ++restored;
      EXPECT_EQ(Snapshot(kPrinterKey), seed_);
      ChangePrinterKey();
    } else {
      ++refused;
      EXPECT_EQ(result, -2);
      EXPECT_EQ(Snapshot(kPrinterKey), before);
    }
    ASSERT_THAT(TemporaryHiveKeys(), ::testing::IsEmpty());
    ASSERT_THAT(TemporaryHiveFiles(), ::testing::IsEmpty());
    ASSERT_FALSE(KeyExists(tool::kBackupParentKey));
  }
  // Both outcomes occurred, so the loop tried what it claims to.
  EXPECT_GT(restored, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
