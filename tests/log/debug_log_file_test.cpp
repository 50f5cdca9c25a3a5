// The debug log against a real folder on the host: exact file contents, the folder rule, dated
// files, cut lines and lines written from two threads at once.
#include "runtime/debug_log.h"
#include "service/setter_log_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every test reads its time through this one object, so a test can move the clock between lines;
// SetUp puts it back to the same start for each test.
opos_runtime::DebugLogTime g_now{2026, 12, 14, 9, 5, 7};
// Handed to each CDebugLog in place of a real clock, so both the date in the file name and the
// stamp of each line come from g_now at the moment of the call.
opos_runtime::DebugLogTime PinnedClock() { return g_now; }

// Each test gets its own fresh temporary root. folder_ is only a path under that root and is not
// created here, so the test for the missing folder can leave it absent.
class DebugLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = opos_runtime::DebugLogTime{2026, 12, 14, 9, 5, 7};
    std::string pattern = (fs::temp_directory_path() / "debuglog-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own writable
    // buffer; it returns nullptr on failure.
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    root_ = pattern;
    folder_ = root_ / "OposDebug";
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static std::string Read(const fs::path& file) {
    // Binary mode keeps the \r\n endings as raw bytes, so the file can be compared byte for byte.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  static void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // Full paths of everything under the root. Comparing two listings shows whether the log created
  // any folder or file.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      names.push_back(entry.path().string());
    return names;
  }

  fs::path root_;
  fs::path folder_;
};

TEST_F(DebugLogFileTest, WritesTheExactLinesOfAServiceObjectsLife) {
  ASSERT_TRUE(fs::create_directory(folder_));
  opos_runtime::CDebugLog log(PinnedClock);
  log.SetFolder(folder_.string());
  ASSERT_TRUE(log.Open(opos_runtime::DebugLogKind::POSPrinter));
  // The file name is the kind's name followed by the pinned date.
  EXPECT_EQ((folder_ / "POSPrinter-2026-12-14.txt").string(), log.Path());

  log.Start("OpenService: Start devicename = %s \r\n", "Thermal80");
  // Start puts the hour-minute-second stamp in front of the text; the pinned 9:5:7 gives
  // "[9-5-7]".
  std::string expected = "[9-5-7]OpenService: Start devicename = Thermal80 \r\n";

  // Hour, minute and second without leading zeros, read when each line is written.
  struct Stamp {
    int hour, minute, second;
    const char* text;
  };
  const Stamp stamps[] = {{0, 0, 0, "[0-0-0]"},
                          {10, 10, 10, "[10-10-10]"},
                          {23, 59, 59, "[23-59-59]"},
                          {7, 0, 30, "[7-0-30]"}};
  // The clock is changed before each Start, which shows that the stamp is read per line and not
  // once at Open.
  for (const Stamp& s : stamps) {
    g_now.hour = s.hour;
    g_now.minute = s.minute;
    g_now.second = s.second;
    log.Start("GetPropertyNumber:  PropIndex = %d \r\n", 8001);
    expected += std::string(s.text) + "GetPropertyNumber:  PropIndex = 8001 \r\n";
  }
  log.Detail("DoDeviceEnabled: Success m_DeviceEnabled = %d \r\n", 1);
  // Detail lines carry " - " in place of a stamp.
  expected += " - DoDeviceEnabled: Success m_DeviceEnabled = 1 \r\n";
  log.Start("DoPageModeStation: Start m_DeviceEnabled = %d\r\n", 0);
  // The clock is still at the last stamp set in the loop, 7:0:30.
  expected += "[7-0-30]DoPageModeStation: Start m_DeviceEnabled = 0\r\n";
  log.EndService();
  // EndService writes the close line and a rule of 61 '=' characters, then switches the log off.
  expected += " - CloseService: Success \r\n" + std::string(61, '=') + " \r\n";

  EXPECT_FALSE(log.IsOn());
  log.Start("ReleaseDevice: Start \r\n");  // after the end: goes nowhere
  EXPECT_EQ(expected, Read(log.Path()));
}

// The setters that only store their value each write their own first line, with the number as
// given (before RecLineChars maps it) and the enabled state; other indexes write none here.
TEST_F(DebugLogFileTest, StoringSettersWriteTheirStartLine) {
  ASSERT_TRUE(fs::create_directory(folder_));
  opos_runtime::CDebugLog log(PinnedClock);
  log.SetFolder(folder_.string());
  ASSERT_TRUE(log.Open(opos_runtime::DebugLogKind::POSPrinter));
  struct Case {
    long index, number, enabled;
    const char* line;  // "" for none
  };
  const Case cases[] = {
      {8001, 1, 1, "[9-5-7]DoAsyncMode: Start Number = 1 m_DeviceEnabled = 1 \r\n"},
      {8007, 2, 0, "[9-5-7]DoJrnLetterQuality: Start Number = 2 m_DeviceEnabled = 0 \r\n"},
      {8008, 40, 1, "[9-5-7]DoJrnLineChars: Start Number = 40 m_DeviceEnabled = 1 \r\n"},
      {8009, 24, 1, "[9-5-7]DoJrnLineHeight: Start Number = 24 m_DeviceEnabled = 1 \r\n"},
      {8010, 30, 1, "[9-5-7]DoJrnLineSpacing: Start Number = 30 m_DeviceEnabled = 1 \r\n"},
      {8011, 512, 1, "[9-5-7]DoJrnLineWidth: Start Number = 512 m_DeviceEnabled = 1 \r\n"},
      {8015, -1, 1, "[9-5-7]DoRecLetterQuality: Start Number = -1 m_DeviceEnabled = 1 \r\n"},
      {8016, 48, 1, "[9-5-7]DoRecLineChars: Start Number = 48 m_DeviceEnabled = 1 \r\n"},
      {8017, 24, 0, "[9-5-7]DoRecLineHeight: Start Number = 24 m_DeviceEnabled = 0 \r\n"},
      {8020, 576, 1, "[9-5-7]DoRecLineWidth: Start Number = 576 m_DeviceEnabled = 1 \r\n"},
      {8036, 4, 1, "[9-5-7]DoRotateSpecial: Start Number = 4 m_DeviceEnabled = 1 \r\n"},
      // Their own lines elsewhere, or none at all.
      {3, 1, 0, ""},       // DeviceEnabled
      {11, 1, 1, ""},      // BinaryConversion
      {8002, 437, 1, ""},  // CharacterSet
      {8018, 30, 1, ""},   // RecLineSpacing
      {8026, 80, 1, ""},   // SlpLineChars
      {8039, 0, 0, ""},    // JrnCurrentCartridge
  };
  std::string expected;
  // Indexes whose line is "" must write nothing, so the expected text is built only from the
  // listed lines.
  for (const Case& c : cases) {
    printer_core::LogStoringSetter(log, c.index, c.number, c.enabled);
    expected += c.line;
  }
  EXPECT_EQ(expected, Read(log.Path()));
}

// No folder, nothing: neither the folder nor any file appears, and writing is harmless. A plain
// file of the folder's name switches the log on, but opening fails, so it is off again.
TEST_F(DebugLogFileTest, WithoutTheFolderNothingIsCreated) {
  struct Case {
    const char* name;
    bool plain_file_in_its_place;
  };
  // Both cases use the same folder_ path. The second puts a plain file there first, and the
  // listing is taken after that, so only the log's own effects are compared.
  const Case cases[] = {{"missing", false}, {"plain file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.plain_file_in_its_place) WriteFile(folder_, "not a folder");
    const std::vector<std::string> before = Listing();

    opos_runtime::CDebugLog log(PinnedClock);
    log.SetFolder(folder_.string());
    // Open fails in both cases: there is no folder, or the path names a plain file.
    EXPECT_FALSE(log.Open(opos_runtime::DebugLogKind::CashDrawer));
    EXPECT_FALSE(log.IsOn());
    log.Start("OpenService: Start devicename = %s \r\n", "Standard");
    log.Detail("Init Success \r\n");
    log.EndService();

    EXPECT_EQ(before, Listing());
    if (c.plain_file_in_its_place) {
      // The plain file keeps its bytes, so nothing was written into it.
      EXPECT_EQ("not a folder", Read(folder_));
    }
  }
}

TEST_F(DebugLogFileTest, AppendsToTheFileOfTheDateOfEachOpen) {
  ASSERT_TRUE(fs::create_directory(folder_));
  const fs::path day1 = folder_ / "Usb-2026-12-14.txt";
  const fs::path day2 = folder_ / "Usb-2026-12-15.txt";
  // A line from an earlier run must survive, because Open appends to the day's file rather than
  // truncating it.
  WriteFile(day1, "[1-1-1]USB: Start InitPort = earlier \r\n");

  opos_runtime::CDebugLog first(PinnedClock);
  // Both objects open the same file, so their lines land in the order of the calls.
  opos_runtime::CDebugLog second(PinnedClock);  // a second object of the same kind on the same day
  first.SetFolder(folder_.string());
  second.SetFolder(folder_.string());
  ASSERT_TRUE(first.Open(opos_runtime::DebugLogKind::Usb));
  ASSERT_TRUE(second.Open(opos_runtime::DebugLogKind::Usb));
  first.Detail("first \r\n");
  second.Detail("second \r\n");
  first.Detail("first again \r\n");

  // Past midnight the open file stays; an Open on the new day switches to the new day's file.
  g_now.day = 15;
  // Changing the date alone does not move an open log; this line still goes to the first day's
  // file.
  first.Detail("still day one \r\n");
  // Only a fresh Open reads the date again and picks the new day's file.
  ASSERT_TRUE(first.Open(opos_runtime::DebugLogKind::Usb));
  EXPECT_EQ(day2.string(), first.Path());
  first.Detail("day two \r\n");
  first.EndService();
  // Close on the second object adds no close line; only EndService writes one, and it went to the
  // second day's file.
  second.Close();

  EXPECT_EQ(
      "[1-1-1]USB: Start InitPort = earlier \r\n - first \r\n - second \r\n"
      " - first again \r\n - still day one \r\n",
      Read(day1));
  EXPECT_EQ(" - day two \r\n - CloseService: Success \r\n" + std::string(61, '=') + " \r\n",
            Read(day2));
}

TEST_F(DebugLogFileTest, OverLongApplicationTextIsCutAndTheNextLineIsWhole) {
  ASSERT_TRUE(fs::create_directory(folder_));
  opos_runtime::CDebugLog log(PinnedClock);
  log.SetFolder(folder_.string());
  ASSERT_TRUE(log.Open(opos_runtime::DebugLogKind::POSPrinter));
  // The device name is far longer than one line buffer can hold.
  const std::string device(10000, 'N');
  log.Start("OpenService: Start devicename = %s \r\n", device.c_str());
  log.Detail("Init Success \r\n");
  log.Close();

  const std::string head = "[9-5-7]OpenService: Start devicename = ";
  // The cut line fills kDebugLogLineSize - 1 bytes and still ends in " \r\n": the 39-byte head,
  // then Ns, then those 3 bytes. A size of 1024, for example, would leave 1024 - 1 - 39 - 3 = 981
  // Ns.
  const std::string cut_line =
      head + std::string(opos_runtime::kDebugLogLineSize - 1 - head.size() - 3, 'N') + " \r\n";
  // The line after the cut one comes out whole, so nothing left over from the long text spills
  // into it.
  EXPECT_EQ(cut_line + " - Init Success \r\n", Read(log.Path()));
}

// Both threads share the object's one line buffer; every line must come out whole, none lost.
TEST_F(DebugLogFileTest, LinesOfTwoThreadsNeverMix) {
  ASSERT_TRUE(fs::create_directory(folder_));
  opos_runtime::CDebugLog log(PinnedClock);
  log.SetFolder(folder_.string());
  ASSERT_TRUE(log.Open(opos_runtime::DebugLogKind::POSPrinter));

  constexpr int kLines = 2000;
  // The two texts differ in length and letter, so any line that mixes text from both threads
  // cannot match an expected line.
  const std::string a(900, 'a');
  const std::string b(1100, 'b');
  // The lambda holds the log by reference and the text by pointer; both stay alive because the
  // futures are waited on below, before the function ends.
  auto start_writer = [&log](const std::string* text, bool detail) {
    return std::async(std::launch::async, [&log, text, detail] {
      for (int i = 0; i < kLines; ++i) {
        if (detail) {
          log.Detail("%s %d \r\n", text->c_str(), i);
        } else {
          log.Start("PrintNormal: Start Data=%s %d \r\n", text->c_str(), i);
        }
      }
    });
  };
  auto writer_a = start_writer(&a, false);
  auto writer_b = start_writer(&b, true);
  for (auto* writer : {&writer_a, &writer_b}) {
    // A bounded wait, so a deadlock in the log ends the run instead of stalling the suite.
    if (writer->wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
      ADD_FAILURE() << "a writer thread did not finish";
      std::fflush(nullptr);
      std::_Exit(1);  // a blocked thread cannot be joined; end instead of hanging
    }
  }
  log.Close();

  std::set<std::string> expected;
  // Expected lines are kept without their \r\n, because the loop below splits the file on it.
  for (int i = 0; i < kLines; ++i) {
    expected.insert("[9-5-7]PrintNormal: Start Data=" + a + " " + std::to_string(i) + " ");
    expected.insert(" - " + b + " " + std::to_string(i) + " ");
  }
  const std::string all = Read(log.Path());
  std::set<std::string> seen;
  std::size_t pos = 0;
  // Each piece must end in \r\n, match exactly one expected line and appear only once. Together
  // with the final set comparison, this shows that no line was lost, torn or duplicated.
  while (pos < all.size()) {
    const std::size_t end = all.find("\r\n", pos);
    ASSERT_NE(std::string::npos, end) << "unterminated tail at byte " << pos;
    const std::string line = all.substr(pos, end - pos);
    ASSERT_EQ(1u, expected.count(line)) << "mixed or foreign line at byte " << pos;
    EXPECT_TRUE(seen.insert(line).second) << "line written twice at byte " << pos;
    pos = end + 2;
  }
  EXPECT_EQ(expected, seen);
}

}  // namespace
