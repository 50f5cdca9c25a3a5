#pragma once
// One chunk written through an overlapped handle, as every line that writes that way does it:
// a pending write is waited for by the line's own rule, and one that does not end in time is
// cancelled and awaited before its record and event are given up. A write that reports no byte
// written is a failure.
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace ports {

// How a chunk write uses its event. Fresh: reset before the write. SharedNoCompletionPort: the
// write resets it itself (no ResetEvent call of its own), and the record's event carries the
// low bit, so nothing is queued to a completion port (the line uses none).
enum class ChunkEvent { Fresh, SharedNoCompletionPort };

// Writes `length` bytes of `data` (at most what one WriteFile takes) with `event` as the
// write's manual-reset event; `await(event)` waits for a pending write and answers whether it
// ended. True when bytes were written, their count in *written; false on any failure, where
// *written holds what a cancelled write still reported.
template <class Await>
bool WriteChunkOverlapped(HANDLE handle, HANDLE event, const uint8_t* data, DWORD length,
                          DWORD* written, Await await, ChunkEvent use = ChunkEvent::Fresh) {
  OVERLAPPED ov;
  std::memset(&ov, 0, sizeof ov);
  if (use == ChunkEvent::SharedNoCompletionPort) {
    ov.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(event) | 1);
  } else {
    ov.hEvent = event;
    ResetEvent(event);
  }
  DWORD done = 0;
  *written = 0;
  if (!WriteFile(handle, data, length, &done, &ov)) {
    if (GetLastError() != ERROR_IO_PENDING) return false;
    if (!await(event)) {
      // The write must be over before `ov` goes out of scope.
      CancelIo(handle);
      GetOverlappedResult(handle, &ov, &done, TRUE);
      *written = done;
      return false;
    }
    if (!GetOverlappedResult(handle, &ov, &done, FALSE)) return false;
  }
  *written = done;
  return done != 0;
}

}  // namespace ports
