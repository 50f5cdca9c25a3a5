#pragma once
// Every write of the port machinery goes through WriteWhole: a clean start first when the
// printer may hold a fragment, then the rest of an earlier torn write, then the data.
#include <windows.h>

#include <cstdint>
#include <string>

#include "transport/port/line_contract.h"
#include "transport/port/port_links.h"
#include "transport/protocol/clean_start.h"

namespace ports {

// A line that says a failed write may have met a printer switched off and on
// (Traits::kFailedWriteMayLoseImages) gets the pictures of the process's printer sent again.
// Write lock held.
template <class Conn>
void AfterFailedWrite(Conn& c) {
  if (!FailedWriteLosesImages(c.line)) return;
  EnterCriticalSection(&c.ioLock);  // the printer's port stays registered meanwhile
  if (c.printerPort != nullptr && c.printerPort->m_pPrinter != nullptr)
    PortClearImageMarks(c.printerPort->m_pPrinter);
  LeaveCriticalSection(&c.ioLock);
}

// Writes under the connection's write lock, the rest of an earlier torn write first. A write
// that fails after the line took part of it keeps the rest to go first next time when
// `keepRest`; a caller that goes on after the accepted bytes itself passes false. *accepted:
// the bytes of `data` the line took.
template <class Conn>
bool WriteWhole(Conn& c, const uint8_t* data, long length, bool keepRest, long* accepted) {
  *accepted = 0;
  const LONG clean = c.startClean.exchange(0);
  if (clean != 0) {
    // Before anything else, also before the status thread's requests: a fragment left in the
    // printer would swallow them or glue the next line onto itself. The rest of a torn write
    // goes with the fragment: alone, it would print as a broken line.
    c.owed.clear();
    uint8_t bytes[escpos::kCleanStartLength];
    const size_t n = escpos::CleanStart(static_cast<escpos::CleanStartKind>(clean), bytes);
    if (!c.line.Write(bytes, static_cast<long>(n))) {
      LONG none = 0;  // unless a newer kind was asked for meanwhile
      c.startClean.compare_exchange_strong(none, clean);
      AfterFailedWrite(c);
      return false;
    }
  }
  if (!c.owed.empty()) {
    const long size = static_cast<long>(c.owed.size());
    const bool ok = c.line.Write(reinterpret_cast<const uint8_t*>(c.owed.data()), size);
    c.owed.erase(0, static_cast<size_t>(Accepted(c.line, ok, size)));
    if (!ok) {
      AfterFailedWrite(c);
      return false;
    }
  }
  const bool ok = c.line.Write(data, length);
  *accepted = Accepted(c.line, ok, length);
  if (!ok) AfterFailedWrite(c);
  if (!ok && keepRest && *accepted > 0 && *accepted < length)
    c.owed.assign(reinterpret_cast<const char*>(data) + *accepted,
                  static_cast<size_t>(length - *accepted));
  return ok;
}

}  // namespace ports
