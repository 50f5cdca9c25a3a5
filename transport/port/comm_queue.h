#pragma once
// The driver queues of a comm-style handle (a serial or a parallel port), as the lines on one
// read them: what waits to be read or written, and a read of what is already there.
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace ports {

// The handle's queue counts in *st, its error state cleared; false when the handle cannot say.
inline bool CommQueues(HANDLE handle, COMSTAT* st) {
  DWORD errors = 0;
  std::memset(st, 0, sizeof *st);
  return handle != nullptr && ClearCommError(handle, &errors, st) != 0;
}

// Bytes waiting in the driver's output queue; 0 when the handle cannot say.
inline unsigned long OutputQueuedOn(HANDLE handle) {
  COMSTAT st;
  return CommQueues(handle, &st) ? st.cbOutQue : 0;
}

// Reads `want` bytes that the driver already holds, overlapped, with `event` as the read's
// manual-reset event. The count read; 0 on failure, with the handle's error state cleared.
inline int ReadQueuedOverlapped(HANDLE handle, HANDLE event, uint8_t* buffer, DWORD want) {
  OVERLAPPED ov;
  std::memset(&ov, 0, sizeof ov);
  ov.hEvent = event;
  ResetEvent(event);
  DWORD got = 0;
  if (ReadFile(handle, buffer, want, &got, &ov)) return static_cast<int>(got);
  if (GetLastError() != ERROR_IO_PENDING) {
    COMSTAT st;
    CommQueues(handle, &st);
    return 0;
  }
  // A read ended by the line's time-outs may report failure with a short count; the count holds.
  got = 0;
  GetOverlappedResult(handle, &ov, &got, TRUE);
  return static_cast<int>(got);
}

}  // namespace ports
