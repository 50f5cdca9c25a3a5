// Debug log platform layer for the host tree: a configurable folder stands in for the Windows
// log folder; POSIX file calls.
#include "runtime/debug_log_platform.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace opos_runtime {

const char kDebugLogDefaultFolder[] = "/tmp/OposDebug";
const char kDebugLogPathSeparator = '/';

DebugLogTime DebugLogLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DebugLogTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     local.tm_sec};
}

bool DebugLogPathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool CDebugLogFile::OpenForAppend(const std::string& path) {
  Close();
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  m_handle = fd;
  return true;
}

void CDebugLogFile::WriteAndFlush(const char* data, std::size_t length) {
  if (!IsOpen()) return;
  const int fd = static_cast<int>(m_handle);
  // write() hands the bytes to the kernel, where readers see them at once; no fsync, which would
  // only slow the tests down.
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void CDebugLogFile::Close() {
  if (!IsOpen()) return;
  ::close(static_cast<int>(m_handle));
  m_handle = kClosed;
}

}  // namespace opos_runtime
