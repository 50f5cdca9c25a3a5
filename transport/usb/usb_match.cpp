/*
 * Decides which listed device paths are the printer and returns the first one that passes both the
 * path rules and the caller's open test.
 */
#include "transport/usb/usb_match.h"

#include <cstdio>
#include <cstring>

namespace usb {

bool UsbDeviceMatch(const std::string& path, long serialNumber, int osKind) {
  if (osKind != kNt5OrLater) return true;
  std::string want = kPathPrefix;
  if (serialNumber != 0) {
    char tag[24];
    // Serial 42 gives "#sw00000042" after the prefix.
    std::snprintf(tag, sizeof tag, "#sw%08ld", serialNumber);
    want += tag;
  }
  return path.compare(0, want.size(), want) == 0;
}

bool PipePathOf(const std::string& devicePath, std::string* pipePath) {
  // A 254-character path plus the 7-character suffix and terminator needs 262, which is over 260,
  // so it is rejected.
  if (devicePath.size() + std::strlen(kPipeSuffix) + 1 > kPathChars) return false;
  *pipePath = devicePath + kPipeSuffix;
  return true;
}

int FirstUsable(const std::vector<std::string>& paths, long serialNumber, int osKind,
                const std::function<bool(const std::string&)>& opens) {
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string pipe;
    if (!UsbDeviceMatch(paths[i], serialNumber, osKind) || !PipePathOf(paths[i], &pipe)) continue;
    // The pipe path serves only as a length check here; opens receives the device path.
    if (opens(paths[i])) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace usb
