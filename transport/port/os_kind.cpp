/*
 * Sorts the running Windows by platform id and major version into 9x, NT before 5, or NT 5 and
 * later.
 */
#include "transport/port/os_kind.h"

#include <windows.h>

#include <cstring>

namespace ports {

int GetOSKind() {
  OSVERSIONINFOEXA ex;
  std::memset(&ex, 0, sizeof ex);
  ex.dwOSVersionInfoSize = sizeof ex;
  OSVERSIONINFOA& info = reinterpret_cast<OSVERSIONINFOA&>(ex);
  if (!GetVersionExA(&info)) {
    // A second try, after zeroing, uses the basic record's size for systems that reject the
    // extended one.
    std::memset(&ex, 0, sizeof ex);
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(&info)) return kNt5OrLater;
  }
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return kWin9x;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion < 5) return kOldNt;
  return kNt5OrLater;
}

}  // namespace ports
