#include "runtime/debug_log.h"

#include <cstdio>
#include <cstring>

namespace opos_runtime {

namespace {

const char* WriterName(DebugLogKind kind) {
  switch (kind) {
    case DebugLogKind::POSPrinter: return "POSPrinter";
    case DebugLogKind::CashDrawer: return "CashDrawer";
    case DebugLogKind::Usb: return "Usb";
  }
  return "POSPrinter";
}

bool EndsWith(const char* text, std::size_t length, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return length >= n && std::memcmp(text + length - n, tail, n) == 0;
}

// The line ending that the caller's format ends with; a cut line gets it back.
const char* LineEndingOf(const char* fmt) {
  const std::size_t length = std::strlen(fmt);
  if (EndsWith(fmt, length, " \r\n")) return " \r\n";
  if (EndsWith(fmt, length, "\r\n")) return "\r\n";
  if (EndsWith(fmt, length, "\n")) return "\n";
  return "";
}

}  // namespace

std::string DebugLogFileName(DebugLogKind kind, const DebugLogTime& date) {
  char name[64];
  std::snprintf(name, sizeof name, "%s-%d-%02d-%02d.txt", WriterName(kind), date.year, date.month,
                date.day);
  return name;
}

std::size_t FormatDebugLogLine(char* buf, std::size_t cap, const char* prefix, const char* fmt,
                               va_list args) {
  if (cap == 0) return 0;
  std::memset(buf, 0, cap);
  const std::size_t limit = cap - 1;  // room for the terminating NUL

  bool cut = false;
  std::size_t used = std::strlen(prefix);
  if (used > limit) {
    used = limit;
    cut = true;
  }
  std::memcpy(buf, prefix, used);

  // vsnprintf never writes more than its size argument. A negative answer (an encoding error,
  // or a C library that reports a cut that way) is treated as a cut too.
  const int n = std::vsnprintf(buf + used, cap - used, fmt, args);
  if (n < 0 || static_cast<std::size_t>(n) >= cap - used) cut = true;
  buf[limit] = '\0';

  std::size_t length = std::strlen(buf);
  if (cut) {
    const char* ending = LineEndingOf(fmt);
    std::size_t ending_length = std::strlen(ending);
    if (ending_length > limit) {  // no room for the whole ending: keep its last bytes
      ending += ending_length - limit;
      ending_length = limit;
    }
    const std::size_t keep = length < limit - ending_length ? length : limit - ending_length;
    std::memcpy(buf + keep, ending, ending_length);
    length = keep + ending_length;
    buf[length] = '\0';
  }
  return length;
}

CDebugLog::CDebugLog(DebugLogClock clock)
    : m_clock(clock ? clock : DebugLogLocalTime), m_folder(kDebugLogDefaultFolder) {
  std::memset(m_lineBuffer, 0, sizeof m_lineBuffer);
}

void CDebugLog::SetFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_folder = folder;
}

bool CDebugLog::Open(DebugLogKind kind) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // An earlier Open without EndService: from now on the file of this moment's date is used.
  m_hLogFile.Close();
  m_bLogOn = false;
  m_strLogPath.clear();
  if (!DebugLogPathExists(m_folder)) return false;
  m_strLogPath = m_folder + kDebugLogPathSeparator + DebugLogFileName(kind, m_clock());
  m_bLogOn = m_hLogFile.OpenForAppend(m_strLogPath);
  return m_bLogOn;
}

bool CDebugLog::IsOn() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bLogOn;
}

std::string CDebugLog::Path() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strLogPath;
}

void CDebugLog::WriteLocked(const char* prefix, const char* fmt, va_list args) {
  if (!m_bLogOn) return;
  const std::size_t length =
      FormatDebugLogLine(m_lineBuffer, sizeof m_lineBuffer, prefix, fmt, args);
  m_hLogFile.WriteAndFlush(m_lineBuffer, length);
}

void CDebugLog::Start(const char* fmt, ...) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_bLogOn) return;
  // The clock is read under the lock, so the times in the file never go backwards.
  const DebugLogTime now = m_clock();
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "[%d-%d-%d]", now.hour, now.minute, now.second);
  va_list args;
  va_start(args, fmt);
  WriteLocked(stamp, fmt, args);
  va_end(args);
}

void CDebugLog::Detail(const char* fmt, ...) {
  std::lock_guard<std::mutex> lock(m_mutex);
  va_list args;
  va_start(args, fmt);
  WriteLocked(" - ", fmt, args);
  va_end(args);
}

void CDebugLog::Line(const char* fmt, ...) {
  std::lock_guard<std::mutex> lock(m_mutex);
  va_list args;
  va_start(args, fmt);
  WriteLocked("", fmt, args);
  va_end(args);
}

void CDebugLog::EndService() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_bLogOn) {
    static const char kSuccess[] = " - CloseService: Success \r\n";
    m_hLogFile.WriteAndFlush(kSuccess, sizeof kSuccess - 1);
    const std::string rule = std::string(kDebugLogEndRuleLength, '=') + " \r\n";
    m_hLogFile.WriteAndFlush(rule.data(), rule.size());
  }
  m_hLogFile.Close();
  m_bLogOn = false;
}

void CDebugLog::Close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_hLogFile.Close();
  m_bLogOn = false;
}

}  // namespace opos_runtime
