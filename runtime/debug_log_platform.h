// The small platform layer under the debug log: local clock, the existence test of the log
// folder, and an append-only file. One implementation per tree (debug_log_platform_win.cpp,
// debug_log_platform_posix.cpp), chosen by the build; the log logic itself is portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace opos_runtime {

struct DebugLogTime {
  int year;    // in full, e.g. 2026
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..59
};

// The local wall-clock time; the log's default clock.
DebugLogTime DebugLogLocalTime();

// The folder whose existence switches the log on ("C:\OposDebug" on Windows), and the separator
// that joins it with a file name.
extern const char kDebugLogDefaultFolder[];
extern const char kDebugLogPathSeparator;

// True when any file-system entry of that name exists (a folder, but a plain file counts too).
bool DebugLogPathExists(const std::string& path);

// One log file, opened for appending. Others may read and write it while it is open, so that two
// objects of one process (or of two) can append to the same day's file.
class CDebugLogFile {
 public:
  CDebugLogFile() = default;
  ~CDebugLogFile() { Close(); }
  CDebugLogFile(const CDebugLogFile&) = delete;
  CDebugLogFile& operator=(const CDebugLogFile&) = delete;

  // Creates the file when missing. False when it cannot be opened.
  bool OpenForAppend(const std::string& path);
  bool IsOpen() const { return m_handle != kClosed; }
  // Writes the bytes at the end of the file and flushes at once; failures are not reported
  // (a log must never change what the service object does).
  void WriteAndFlush(const char* data, std::size_t length);
  void Close();

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t m_handle = kClosed;  // a HANDLE or a file descriptor
};

}  // namespace opos_runtime
