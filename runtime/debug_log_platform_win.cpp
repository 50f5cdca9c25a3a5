// Debug log platform layer for Windows.
#include "runtime/debug_log_platform.h"

#include <windows.h>

namespace opos_runtime {

// The Windows log folder and its joining separator, as the portable log code builds the path:
// folder, separator, then the dated file name.
const char kDebugLogDefaultFolder[] = "C:\\OposDebug";
const char kDebugLogPathSeparator = '\\';

DebugLogTime DebugLogLocalTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  // SYSTEMTIME's WORD fields widen to int; wYear is already the full year and wMonth is already
  // 1..12, so no offset is added.
  return DebugLogTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

bool DebugLogPathExists(const std::string& path) {
  // Only failure of the attribute query is tested, not FILE_ATTRIBUTE_DIRECTORY, so any existing
  // entry of that name switches the log on.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CDebugLogFile::OpenForAppend(const std::string& path) {
  // Closing first keeps a second open from leaking the earlier handle.
  Close();
  // Append-only access: every write lands at the current end, also when another handle appends.
  HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // OPEN_ALWAYS has opened or created the file; on failure m_handle stays kClosed and every later
  // write returns at once.
  if (h == INVALID_HANDLE_VALUE) return false;
  m_handle = reinterpret_cast<intptr_t>(h);
  return true;
}

void CDebugLogFile::WriteAndFlush(const char* data, std::size_t length) {
  if (!IsOpen()) return;
  HANDLE h = reinterpret_cast<HANDLE>(m_handle);
  DWORD written = 0;
  // The lines come from FormatDebugLogLine or EndService's short fixed strings, so the DWORD cast
  // keeps their length whole.
  WriteFile(h, data, static_cast<DWORD>(length), &written, nullptr);
  // Each line is pushed to disk before the call returns.
  FlushFileBuffers(h);
}

void CDebugLogFile::Close() {
  if (!IsOpen()) return;
  CloseHandle(reinterpret_cast<HANDLE>(m_handle));
  m_handle = kClosed;
}

}  // namespace opos_runtime
