#pragma once
// Waiting for the bytes of a reply. A line that can wait for its first byte to arrive (a read
// that ends the moment a byte comes; Traits::kWaitsForArrival, line_contract.h) lets the
// machinery's reply loops sleep until then; any other line is looked at again after a 10 ms
// pause. EndArrivalWait ends the wait, and what came is the first of the next ReadWaiting;
// while a wait runs, ReadWaiting answers 0 on every thread, so the bytes keep their order.
#include <windows.h>

#include <type_traits>

namespace ports {

enum ArrivalWait { kArrivalPending, kArrivalNow, kArrivalUnavailable };

// The longest single wait for a first byte: the status thread's reply loops check their stop
// flag and window at least this often.
constexpr unsigned long kArrivalSliceMs = 50;

// Returns when bytes may have arrived on the connection: at once when some are there, else once
// the first comes or `ms` (at most kArrivalSliceMs) is over; after 10 ms for a line that cannot
// wait for them. The caller then reads as it always does.
template <class Conn>
void AwaitIncoming(Conn& c, unsigned long ms) {
  using Line = std::remove_reference_t<decltype(c.line)>;
  if constexpr (Line::Traits::kWaitsForArrival) {
    if (ms == 0) return;
    EnterCriticalSection(&c.ioLock);
    const int begun = c.line.BeginArrivalWait();
    LeaveCriticalSection(&c.ioLock);
    if (begun == kArrivalNow) return;
    if (begun != kArrivalPending) {
      Sleep(10);
      return;
    }
    c.line.AwaitArrival(ms < kArrivalSliceMs ? ms : kArrivalSliceMs);
    EnterCriticalSection(&c.ioLock);
    c.line.EndArrivalWait();
    LeaveCriticalSection(&c.ioLock);
  } else {
    Sleep(10);
  }
}

}  // namespace ports
