// The debug log on Windows: the real log folder, the append-only shared file, the exact bytes.
// Other tests share the Wine prefix and may run at the same time, so every name used here is
// unique to this process, and the log folder is removed only when this test created it.
#include "runtime/debug_log.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A date no real run writes, distinct per process: the file name cannot meet another test's.
opos_runtime::DebugLogTime PinnedClock() {
  return opos_runtime::DebugLogTime{
      10000 + static_cast<int>(GetCurrentProcessId() % 90000), 12, 31, 9, 5, 7};
}

std::string ReadAll(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<cannot open>";
  std::string all;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) all.append(chunk, got);
  CloseHandle(h);
  return all;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Deletes the test's file and, when this test made it, the (then empty) log folder.
struct Cleanup {
  std::string file;
  bool remove_folder = false;
  ~Cleanup() {
    DeleteFileA(file.c_str());
    if (remove_folder) RemoveDirectoryA(opos_runtime::kDebugLogDefaultFolder);
  }
};

TEST(DebugLogWineTest, WritesTheExactBytesIntoTheDatedFileOfTheLogFolder) {
  EXPECT_STREQ("C:\\OposDebug", opos_runtime::kDebugLogDefaultFolder);
  Cleanup cleanup;
  if (!Exists(opos_runtime::kDebugLogDefaultFolder)) {
    cleanup.remove_folder = CreateDirectoryA(opos_runtime::kDebugLogDefaultFolder, nullptr) != 0;
  }
  ASSERT_TRUE(Exists(opos_runtime::kDebugLogDefaultFolder));

  const opos_runtime::DebugLogTime date = PinnedClock();
  const std::string path = "C:\\OposDebug\\POSPrinter-" + std::to_string(date.year) + "-12-31.txt";
  cleanup.file = path;
  DeleteFileA(path.c_str());

  opos_runtime::CDebugLog printer(PinnedClock);
  opos_runtime::CDebugLog second_printer(
      PinnedClock);  // two objects of one process append to one file
  ASSERT_TRUE(printer.Open(opos_runtime::DebugLogKind::POSPrinter));
  EXPECT_EQ(path, printer.Path());
  printer.Start("OpenService: Start devicename = %s \r\n", "Thermal80");
  const std::string first = "[9-5-7]OpenService: Start devicename = Thermal80 \r\n";
  EXPECT_EQ(first, ReadAll(path)) << "flushed and readable while the log holds the file";

  ASSERT_TRUE(second_printer.Open(opos_runtime::DebugLogKind::POSPrinter));
  second_printer.Start("ClaimDevice: Start Timeout=%d \r\n", 1000);
  printer.Detail("Init Success \r\n");
  second_printer.Close();
  printer.Start("DoPageModeStation: Start m_DeviceEnabled = %d\r\n", 1);
  printer.EndService();
  EXPECT_FALSE(printer.IsOn());

  EXPECT_EQ(first + "[9-5-7]ClaimDevice: Start Timeout=1000 \r\n - Init Success \r\n" +
                "[9-5-7]DoPageModeStation: Start m_DeviceEnabled = 1\r\n" +
                " - CloseService: Success \r\n" + std::string(61, '=') + " \r\n",
            ReadAll(path));
}

TEST(DebugLogWineTest, WithoutTheFolderNoFileIsCreated) {
  const std::string folder = "C:\\OposDebug-absent-" + std::to_string(GetCurrentProcessId());
  ASSERT_FALSE(Exists(folder));
  opos_runtime::CDebugLog drawer(PinnedClock);
  drawer.SetFolder(folder);
  EXPECT_FALSE(drawer.Open(opos_runtime::DebugLogKind::CashDrawer));
  drawer.Start("OpenService: Start devicename = %s \r\n", "Standard");
  drawer.EndService();
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ("", drawer.Path());
}

}  // namespace
