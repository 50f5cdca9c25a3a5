#pragma once
// Which I/O a line uses on the running Windows: overlapped from NT 5 on, synchronous on the
// 9x family and on NT before 5 (their drivers of the parallel port, for one, take no overlapped
// I/O). Values as usb::OsKind.
namespace ports {

enum OsKind { kNt5OrLater = 0, kWin9x = 1, kOldNt = 2 };

// Asks GetVersionExA with the extended record, then the basic one; kNt5OrLater when both fail.
int GetOSKind();

}  // namespace ports
