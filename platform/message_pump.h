#pragma once
// Waiting on a thread that owns windows: the thread keeps dispatching its messages meanwhile.
#include <windows.h>

namespace platform {

// Dispatches the calling thread's messages for `milliseconds`, then returns. A WM_QUIT found on
// the way is posted again for the thread's own message loop and ends the wait early.
void PumpMessagesFor(DWORD milliseconds);

}  // namespace platform
