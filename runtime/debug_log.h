// The service objects' debug log: a plain-text trace, one file per writer and day, written only
// when the log folder ("C:\OposDebug") exists. Nothing else switches it on.
//
// Lines:
//   Start("ClaimDevice: Start Timeout=%d \r\n", t)  ->  "[9-5-7]ClaimDevice: Start Timeout=1000
//   \r\n" Detail("Init Success \r\n")                     ->  " - Init Success \r\n" Line("...") ->
//   exactly what the format gives
// The caller passes the whole line, ending included: almost every line ends " \r\n", the
// page-mode setters' lines end "\r\n". Text that the application controls (device names, print
// data, property strings) goes in as %s arguments, never as the format.
//
// A line is at most kDebugLogLineSize - 1 bytes. A longer one is cut, and its last bytes are
// replaced by the format's own line ending (" \r\n", "\r\n" or "\n", whichever the format ends
// with), so the file stays one entry per line; nothing is ever written past the buffer.
//
// Thread safety: every member may be called from any thread. Formatting and writing a line happen
// under one lock, so lines of different threads never mix.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <mutex>
#include <string>

#include "runtime/debug_log_platform.h"

namespace opos_runtime {

#if defined(__GNUC__) && !defined(__clang__)
#define DEBUG_LOG_PRINTF(fmt_pos, args_pos) __attribute__((format(gnu_printf, fmt_pos, args_pos)))
#elif defined(__clang__)
#define DEBUG_LOG_PRINTF(fmt_pos, args_pos) __attribute__((format(printf, fmt_pos, args_pos)))
#else
#define DEBUG_LOG_PRINTF(fmt_pos, args_pos)
#endif

enum class DebugLogKind { POSPrinter, CashDrawer, Usb };

using DebugLogClock = DebugLogTime (*)();

constexpr std::size_t kDebugLogLineSize = 2048;
constexpr int kDebugLogEndRuleLength = 61;  // the row of '=' that ends a service object's log

// "POSPrinter-2026-12-14.txt": the writer's name, the year in full, month and day in two digits.
std::string DebugLogFileName(DebugLogKind kind, const DebugLogTime& date);

// Formats prefix + fmt into buf (capacity cap, cap > 0) as described above and returns the
// line's length. The buffer is cleared first and always ends with a NUL.
std::size_t FormatDebugLogLine(char* buf, std::size_t cap, const char* prefix, const char* fmt,
                               va_list args);

class CDebugLog {
 public:
  explicit CDebugLog(DebugLogClock clock = DebugLogLocalTime);
  CDebugLog(const CDebugLog&) = delete;
  CDebugLog& operator=(const CDebugLog&) = delete;

  // The folder whose existence switches the log on; kDebugLogDefaultFolder unless set.
  void SetFolder(const std::string& folder);

  // Closes a file still open, then, when the folder exists, opens (or creates) the file named
  // after kind and the clock's date for appending. True when the log is on.
  bool Open(DebugLogKind kind);
  bool IsOn() const;
  // The file's path as fixed by the last Open that found the folder; "" otherwise.
  std::string Path() const;

  // Each writes one line when the log is on, and nothing otherwise.
  void Start(const char* fmt, ...) DEBUG_LOG_PRINTF(2, 3);   // "[h-m-s]" + text
  void Detail(const char* fmt, ...) DEBUG_LOG_PRINTF(2, 3);  // " - " + text
  void Line(const char* fmt, ...) DEBUG_LOG_PRINTF(2, 3);    // text as formatted

  // CloseService's end of the log: " - CloseService: Success \r\n", the row of '=' with " \r\n",
  // then the file is closed (with no other thread's line in between).
  void EndService();
  // Closes the file without a line; the log is off until the next Open.
  void Close();

 private:
  void WriteLocked(const char* prefix, const char* fmt, va_list args);

  mutable std::mutex m_mutex;
  const DebugLogClock m_clock;
  std::string m_folder;
  bool m_bLogOn = false;
  CDebugLogFile m_hLogFile;
  std::string m_strLogPath;
  char m_lineBuffer[kDebugLogLineSize];
};

}  // namespace opos_runtime
