// Regular-file opening on POSIX systems (the native trees).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "service/picture_file_open.h"

namespace printer_core {

std::FILE* OpenRegularFileForReading(const std::string& path) {
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Back to blocking reads: a regular file never blocks, and stdio expects no EAGAIN.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

}  // namespace printer_core
