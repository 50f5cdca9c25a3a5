#pragma once
// CPort: reading, writing and the status queries.
#include <cstdio>
#include <cstring>

#include "transport/port/arrival_wait.h"
#include "transport/port/connection.h"
#include "transport/port/write_whole.h"
#include "transport/port/port.h"
#include "transport/protocol/device_model.h"
#include "transport/protocol/drawer_sensor.h"
#include "transport/protocol/status_bytes.h"

namespace ports {
// QueryDrawerSensor: a printer of this process joined the connection meanwhile.
constexpr int kPrinterTookOver = -1;
// A "DotPrint30" printer's write tries to connect again this often until the printer is back.
constexpr DWORD kWriteReconnectPeriodMs = 3000;

// Runs a change of the line while nobody reads the connection (its ioLock held).
struct ReadsHeld {
  CRITICAL_SECTION* ioLock;
  template <class F>
  void operator()(F change) const {
    EnterCriticalSection(ioLock);
    change();
    LeaveCriticalSection(ioLock);
  }
};
}  // namespace ports

template <class Line>
int CPort<Line>::Read(void* buffer, unsigned long maximum) {
  const int slot = m_nSlot;
  if (!m_bOpen || slot < 0 || buffer == nullptr || maximum == 0) return 0;
  Conn& c = ports::LocalConnection<Line>(slot);
  EnterCriticalSection(&c.ioLock);
  CPort* reader = c.printerPort;
  const bool statusThreadReads = reader && reader->m_bStatusThreadRunning &&
                                 GetCurrentThreadId() != reader->m_dwStatusThreadId;
  int n = 0;
  if (!statusThreadReads) {
    n = c.line.ReadWaiting(static_cast<uint8_t*>(buffer), maximum);
  } else {
    // The status thread owns the stream: blocks and its own replies go to it, and this caller
    // gets the replies to its own requests, also those the status thread has read meanwhile.
    uint8_t raw[256];
    const int got = c.line.ReadWaiting(raw, sizeof raw);
    if (got > 0) reader->DecodeIncoming(raw, got);
    const int cap = maximum < 256 ? static_cast<int>(maximum) : 256;
    n = c.replies.TakeMail(static_cast<uint8_t*>(buffer), cap);
  }
  LeaveCriticalSection(&c.ioLock);
  return n;
}

template <class Line>
int CPort<Line>::Write(const void* data, long length) {
  return WriteCounted(data, length, nullptr);
}

template <class Line>
int CPort<Line>::WriteCounted(const void* data, long length, long* accepted) {
  if (accepted) *accepted = 0;
  const int slot = m_nSlot;
  if (!m_bOpen || slot < 0) return 0;
  // Nothing to send: the line says whether that counts as done, whatever its device's state.
  if (length <= 0 && Traits::kEmptyWriteAnswer != 0) return Traits::kEmptyWriteAnswer;
  Conn& c = ports::LocalConnection<Line>(slot);
  bool offline = false;
  if (!c.line.ReadyForData(m_strDeviceName, &offline)) {
    if (offline) m_bOffline = 1;
    return 0;
  }
  if (length <= 0) return 0;
  if (data == nullptr) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const bool printerSide = !IsDrawerSide();
  if (printerSide) ++m_nWritesRunning;
  const DWORD turn = GetTickCount();
  while (c.statusWaiting && GetTickCount() - turn < ports::kStatusTurnMs) Sleep(1);
  EnterCriticalSection(&c.writeLock);
  const bool request = escpos::IsStatusRequest(bytes, length);
  if (request) {
    EnterCriticalSection(&c.ioLock);
    c.replies.Expect(ports::ReplyOwner::Caller, GetTickCount());
    LeaveCriticalSection(&c.ioLock);
  }
  // Write keeps the rest of a torn write for the next one; WriteCounted's caller goes on after
  // the accepted bytes itself.
  long took = 0;
  bool ok = ports::WriteWhole(c, bytes, length, accepted == nullptr, &took);
  if (accepted) *accepted = took;
  if (Traits::kDotPrint30WritePauseMs != 0 && escpos::IsDotPrint30(m_strDeviceName))
    Sleep(Traits::kDotPrint30WritePauseMs);
  // Switching status back off goes with a release: a connection lost under it is not made again.
  const bool statusBackOff = length >= 3 && std::memcmp(bytes, escpos::kAutoStatusOff, 3) == 0;
  if (!ok && Traits::kReconnectsAfterWrite && !statusBackOff)
    ok = WriteOnNewConnection(c, bytes, length, accepted != nullptr);
  if (!ok && statusBackOff) ports::Tell(c.line, ports::PortEvent::StatusBackOffLost);
  if (request && !ok) {
    EnterCriticalSection(&c.ioLock);
    c.replies.Withdraw();
    LeaveCriticalSection(&c.ioLock);
  }
  LeaveCriticalSection(&c.writeLock);
  if (printerSide) {
    m_dwLastWriteEnd = GetTickCount();
    --m_nWritesRunning;
  }
  return ok ? 1 : 0;
}

// The connection failed under a write (an error, or no progress for the send time-out), and the
// line can connect again: one attempt, or for a "DotPrint30" printer one every 3000 ms until it
// is back or the port is being closed, without the write lock between attempts (that wait holds
// the writer's thread). The new connection starts clean (Conn::startClean): the printer may have
// kept a fragment of the old one's output, which is ended and dropped with everything it held,
// so it is a printer that lost what it had not printed and its downloads. A writer that goes on by
// itself (the asynchronous writer, whose queue writes again what the printer did not confirm) gets
// false and nothing sent again; any other writer's data goes again whole, as the printer may have
// lost any part of it. Write lock held.
template <class Line>
bool CPort<Line>::WriteOnNewConnection(Conn& c, const uint8_t* bytes, long length,
                                       bool writerGoesOn) {
  const ports::ReadsHeld held{&c.ioLock};
  const bool keepTrying = escpos::IsDotPrint30(m_strDeviceName);
  bool back = ports::ReconnectAfterWrite(c.line, held, keepTrying);
  while (!back && keepTrying && !m_bClosing && m_bOpen) {
    LeaveCriticalSection(&c.writeLock);
    const DWORD start = GetTickCount();
    while (!m_bClosing && m_bOpen && GetTickCount() - start < ports::kWriteReconnectPeriodMs)
      Sleep(50);
    EnterCriticalSection(&c.writeLock);
    if (m_bClosing || !m_bOpen) break;
    back = ports::ReconnectAfterWrite(c.line, held, keepTrying);
  }
  if (!back) return false;
  c.owed.clear();
  ++m_nWriteReconnections;
  PrinterMayHoldFragment();
  // The status thread switches automatic status back on again after this write; the printer is
  // not taken as offline meanwhile: it takes the output on the new connection.
  held([&c] {
    if (c.printerPort != nullptr) c.printerPort->m_bStatusBackNow = 1;
  });
  if (writerGoesOn) return false;
  long took = 0;
  return ports::WriteWhole(c, bytes, length, true, &took);
}

template <class Line>
void CPort<Line>::TakeIncoming() {
  const int slot = m_nSlot;
  if (!m_bOpen || slot < 0 || IsDrawerSide()) return;
  Conn& c = ports::LocalConnection<Line>(slot);
  EnterCriticalSection(&c.ioLock);
  const bool hold = m_bHoldStatusRead || (c.drawerPort && c.drawerPort->m_bHoldStatusRead);
  if (!hold && c.printerPort == this) {
    uint8_t incoming[256];
    const int got = c.line.ReadWaiting(incoming, sizeof incoming);
    // A new fault block is held for the status thread's check (HoldNewFault).
    if (got > 0) DecodeIncoming(incoming, got);
  }
  LeaveCriticalSection(&c.ioLock);
}

template <class Line>
int CPort<Line>::TakeConfirmations(long* out, int maximum) {
  const int slot = m_nSlot;
  if (!m_bOpen || slot < 0 || out == nullptr || maximum <= 0) return 0;
  Conn& c = ports::LocalConnection<Line>(slot);
  EnterCriticalSection(&c.ioLock);
  const int n = m_nConfirmations < maximum ? m_nConfirmations : maximum;
  const int from = m_nConfirmations - n;
  for (int i = 0; i < n; ++i) out[i] = m_Confirmations[from + i];
  m_nConfirmations = 0;
  LeaveCriticalSection(&c.ioLock);
  return n;
}

template <class Line>
unsigned long CPort<Line>::OutputQueued() {
  const int slot = m_nSlot;
  if (!m_bOpen || slot < 0) return 0;
  return ports::LocalConnection<Line>(slot).line.OutputQueued();
}

template <class Line>
bool CPort<Line>::LineLostSinceClaim() {
  return m_bOpen && m_nSlot >= 0 && Slot().line.SignalLostSinceClaim();
}

template <class Line>
int CPort<Line>::DrawerStatusFromReply(uint8_t reply) const {
  const int level = m_pDrawer ? PortDrawerOpenLevel(m_pDrawer) : 0;
  return escpos::DrawerOpenFromReply(reply, level, m_DrawerState);
}

template <class Line>
int CPort<Line>::DrawerStatusFromRead(const uint8_t* bytes, int count) const {
  // The last DLE EOT reply read; a read without one ends in the byte that counts.
  for (int i = count - 1; i >= 0; --i)
    if (escpos::IsStatusReplyByte(bytes[i])) return DrawerStatusFromReply(bytes[i]);
  return DrawerStatusFromReply(bytes[count - 1]);
}

// Asks for the drawer sensor until it answers or `limitMs` is over: 0 answered, 106 not, and
// kPrinterTookOver when a printer of this process joined the connection meanwhile: from then on
// its claim and its status thread read it, and a query of the drawer's would take their bytes.
// Each request waits for its reply as long as the line needs before it is sent again, and a
// request sent again is answered twice: the query takes both replies, so that the second is
// not left to be read as the answer to the next query.
template <class Line>
bool CPort<Line>::PrinterClaimReading() {
  const int slot = m_nSlot;
  if (m_pPrinter == nullptr || slot < 0) return false;
  Conn& c = ports::LocalConnection<Line>(slot);
  EnterCriticalSection(&c.ioLock);
  const CPort* printer = c.printerPort;
  // Its claim reads the connection itself until its status thread has made a pass; after that
  // the status thread reads and routes each reply to the request it answers.
  const bool claiming = printer != nullptr && !printer->StatusKnown() && !printer->m_bStop;
  LeaveCriticalSection(&c.ioLock);
  return claiming;
}

template <class Line>
int CPort<Line>::QueryDrawerSensor(DWORD limitMs, int* state, bool besidePrinter,
                                   uint8_t* lastReply) {
  const bool waitWhileBusy = state == nullptr;
  const DWORD start = GetTickCount();
  int sent = 0, answered = 0;
  uint8_t last = 0;
  bool dropped = false;
  for (;;) {
    if (m_pPrinter != nullptr && !besidePrinter) return ports::kPrinterTookOver;
    if (GetTickCount() - start > limitMs) break;
    if ((waitWhileBusy && (m_pDrawer == nullptr || m_bDrawerQueryBusy)) ||
        (besidePrinter && PrinterClaimReading())) {
      Sleep(10);
      continue;
    }
    if (m_nDrawerClose == 0) {
      m_DrawerState = 0;
      if (state) *state = 0;
      return 0;
    }
    if (!besidePrinter && !dropped) {
      // What waits in the input now answers none of this query's requests (a reply left from an
      // earlier query, or one the printer sent unasked): read on, it would be taken as the
      // drawer's state. Beside a printer the status thread routes each reply to its request.
      DropPendingInput();
      dropped = true;
    }
    if (!Write(escpos::kPrinterStatusRequest, sizeof escpos::kPrinterStatusRequest)) {
      Sleep(10);
      continue;
    }
    ++sent;
    const int slot = m_nSlot;
    if (slot < 0) break;
    const DWORD deadline = ports::LocalConnection<Line>(slot).line.ReplyDeadlineMs(
        sizeof escpos::kPrinterStatusRequest, 1, 0);
    const DWORD asked = GetTickCount();
    do {
      const DWORD waited = GetTickCount() - asked;
      ports::AwaitIncoming(ports::LocalConnection<Line>(slot),
                           waited < deadline ? deadline - waited : 0);
      if (m_pPrinter != nullptr && !besidePrinter) return ports::kPrinterTookOver;
      uint8_t buf[256];
      const int n = Read(buf, sizeof buf);
      for (int i = 0; i < n; ++i)
        if (escpos::IsStatusReplyByte(buf[i])) {
          last = buf[i];
          ++answered;
        }
    } while (answered < sent && GetTickCount() - asked < deadline &&
             GetTickCount() - start <= limitMs);
    if (answered >= sent) break;
  }
  if (answered == 0) return 106;
  m_DrawerState = DrawerStatusFromReply(last);
  if (state) *state = m_DrawerState;
  if (lastReply) *lastReply = last;
  return 0;
}

template <class Line>
void CPort<Line>::DropPendingInput() {
  uint8_t stale[256];
  for (int reads = 0; reads < 16 && Read(stale, sizeof stale) > 0; ++reads) {
  }
}

template <class Line>
int CPort<Line>::FinishStatus(int code) {
  if (code != 0) {
    m_bError = 1;
    return code;
  }
  if (m_bError) {
    Sleep(500);
    m_bError = 0;
  }
  return 0;
}

template <class Line>
int CPort<Line>::GetStatus() {
  if (IsDrawerSide()) {
    const int r = QueryDrawerSensor(500, nullptr);
    // Not a fault of the line: the caller reads the state from the printer side from now on.
    if (r == ports::kPrinterTookOver) return 106;
    return FinishStatus(r);
  }
  return FinishStatus(FlagStatus());
}

template <class Line>
int CPort<Line>::FlagStatus() const {
  if (m_bCoverOpen) return 201;
  if (m_bPaperEnd) return 203;
  if (m_bPowerOff) return Traits::kPowerOffStatus;
  if (Traits::kOfflineStatus != 0 && m_bOffline) return Traits::kOfflineStatus;
  return 0;
}

template <class Line>
int CPort<Line>::DrawerStatus(bool atClaim) {
  if (m_pPrinter != nullptr) return m_DrawerState;
  if (atClaim && m_nSlot >= 0) ports::Tell(Slot().line, ports::PortEvent::DrawerStatusStart);
  int state = 0;
  if (m_nDrawerClose == 0) {
    m_DrawerState = 0;
    return 0;
  }
  uint8_t reply = 0;
  const int r = QueryDrawerSensor(1000, &state, false, &reply);
  if (r == ports::kPrinterTookOver) return 106;
  if (r != 0) {
    m_bError = 1;
    return 106;
  }
  if (atClaim && m_nSlot >= 0) {
    char level[16];
    std::snprintf(level, sizeof level, "%d", m_pDrawer ? PortDrawerOpenLevel(m_pDrawer) : 0);
    ports::Tell(Slot().line, ports::PortEvent::DrawerStatusRead, (state ? 0x100 : 0) | reply,
                level);
  }
  return state;
}

template <class Line>
int CPort<Line>::ReadDrawerPin() {
  if (!IsDrawerSide()) return 106;
  int state = 0;
  uint8_t reply = 0;
  if (QueryDrawerSensor(500, &state, true, &reply) != 0) return FinishStatus(106);
  return reply == 0x12 ? 1 : 0;
}

template <class Line>
int CPort<Line>::AskDrawerSensorOnce() {
  const int slot = m_nSlot;
  if (!IsDrawerSide() || m_pPrinter != nullptr || !m_bOpen || slot < 0) return 106;
  if (m_nDrawerClose == 0) {
    m_DrawerState = 0;
    return 0;
  }
  Conn& c = ports::LocalConnection<Line>(slot);
  uint8_t buf[256];
  Read(buf, sizeof buf);  // a reply nobody asked for is not this query's answer
  if (!Write(escpos::kPrinterStatusRequest, sizeof escpos::kPrinterStatusRequest)) return 106;
  const DWORD asked = GetTickCount();
  // The line's read ends once bytes came or its time for a reply is over.
  const DWORD deadline = c.line.ReplyDeadlineMs(sizeof escpos::kPrinterStatusRequest, 1, 0);
  Sleep(10);
  int n = Read(buf, sizeof buf);
  for (DWORD waited = GetTickCount() - asked; n == 0 && waited < deadline;
       waited = GetTickCount() - asked) {
    ports::AwaitIncoming(c, deadline - waited);
    n = Read(buf, sizeof buf);
  }
  for (int i = n - 1; i >= 0; --i)
    if (escpos::IsStatusReplyByte(buf[i])) {
      m_DrawerState = DrawerStatusFromReply(buf[i]);
      return m_DrawerState;
    }
  return 106;
}

template <class Line>
int CPort<Line>::AskDrawerStatus() {
  if (!IsDrawerSide()) return 106;
  int state = 0;
  return FinishStatus(QueryDrawerSensor(500, &state, true) == 0 ? 0 : 106);
}
