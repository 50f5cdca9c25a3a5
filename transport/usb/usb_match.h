#pragma once
// Portable rules of the USB line: which device paths are our printer, the path that is opened,
// and the choice among the listed interfaces.
#include <functional>
#include <string>
#include <vector>

namespace usb {

// The path prefix of the printer's interfaces: vendor 0525, product A700.
constexpr char kPathPrefix[] = "\\\\?\\usb#vid_0525&pid_a700";
// What the device path gets appended to reach the printer's data pipe.
constexpr char kPipeSuffix[] = "\\USB0/4";
// Room for a device path with its suffix, terminator included.
constexpr size_t kPathChars = 260;

// 0 Windows NT 5 or later; 1 Windows 9x; 2 Windows NT before 5.
enum OsKind { kNt5OrLater = 0, kWin9x = 1, kOldNt = 2 };

// On NT 5 and later: the path begins with the prefix (case-sensitive), and with a serial number
// n other than 0 continues with "#sw%08d" of n. Older systems have no path test.
bool UsbDeviceMatch(const std::string& path, long serialNumber, int osKind);

// The path to open for `devicePath`, or false when it and the suffix do not fit kPathChars.
bool PipePathOf(const std::string& devicePath, std::string* pipePath);

// The first path of `paths` that matches and that `opens` accepts; -1 when none.
int FirstUsable(const std::vector<std::string>& paths, long serialNumber, int osKind,
                const std::function<bool(const std::string&)>& opens);

}  // namespace usb
