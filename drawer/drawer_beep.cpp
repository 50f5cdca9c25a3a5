/*
 * Sounds each beep through Beep, first appending its frequency and duration to the file
 * OPOS_BEEP_RECORD names; a record that cannot be made never stops the beep.
 */
#include "drawer/drawer_beep.h"

#include <windows.h>

#include <cstdio>

namespace drawer {

void DrawerBeep(unsigned long frequencyHz, unsigned long durationMs) {
  char path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("OPOS_BEEP_RECORD", path, sizeof path);
  // A return of sizeof path or more is the size the value would need, so a path too long for the
  // buffer is skipped.
  if (n > 0 && n < sizeof path) {
    const HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      char line[48];
      const int len = std::snprintf(line, sizeof line, "%lu %lu\r\n", frequencyHz, durationMs);
      DWORD written = 0;
      if (len > 0) WriteFile(file, line, static_cast<DWORD>(len), &written, nullptr);
      CloseHandle(file);
    }
  }
  Beep(frequencyHz, durationMs);
}

}  // namespace drawer
