#pragma once
// Whether an open handle is the null device ("NUL"): a name that reaches no port at all, told by
// the device type the system gives without anything sent to it.
#include <windows.h>

namespace parallel {

// True only where the system says so; false where it cannot tell (no such query on the 9x
// family) or names any other device.
bool IsNullDevice(HANDLE handle);

}  // namespace parallel
