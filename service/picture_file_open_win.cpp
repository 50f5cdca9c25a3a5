// Regular-file opening on Windows. The type is asked of the open handle, not of the name: names
// such as COM1, CON or NUL are devices in every folder, and "\\.\" names reach any device.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "service/picture_file_open.h"

namespace printer_core {

std::FILE* OpenRegularFileForReading(const std::string& path) {
  // The sharing the C runtime's fopen grants, so that writers of the file do not fail.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "rb");
  if (!f) _close(fd);  // closes the handle too
  return f;
}

}  // namespace printer_core
