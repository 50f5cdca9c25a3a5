#pragma once
// CPort: the printer side's status thread. Each pass switches automatic status back on where
// needed, reads and decodes what arrived (status blocks, the process-identifier reply, the
// replies to everyone's status requests), then lets the line supervise the printer (power,
// echo, reconnection). While it runs it is the one reader of the connection.
#include <cstring>

#include "transport/port/connection.h"
#include "transport/port/line_decoder.h"
#include "transport/port/port.h"
#include "transport/protocol/status_bytes.h"
#include "transport/protocol/status_read.h"

namespace ports {
// The status thread's turn at the write lock: while another caller's Write holds it, the
// writers that come next let the status thread go first, so jobs that follow one another never
// starve its requests; one long Write is waited for up to kStatusTurnMs. True with the lock held.
template <class Conn>
bool TakeWriteTurn(Conn& c, const volatile int& stop) {
  if (TryEnterCriticalSection(&c.writeLock)) return true;
  InterlockedExchange(&c.statusWaiting, 1);
  const DWORD start = GetTickCount();
  bool taken = false;
  while (!stop && GetTickCount() - start < kStatusTurnMs &&
         !(taken = TryEnterCriticalSection(&c.writeLock) != 0))
    Sleep(1);
  InterlockedExchange(&c.statusWaiting, 0);
  return taken;
}

// Sleeps up to `ms`, in short steps so that a stop request ends the wait.
inline void SleepUnlessStopped(const volatile int& stop, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!stop && GetTickCount() - start < ms) Sleep(10);
}
}  // namespace ports

template <class Line>
bool CPort<Line>::DecodeIncoming(const uint8_t* bytes, int count) {
  if (m_nPendingDrawer >= 0) {
    m_DrawerState = m_nPendingDrawer;
    m_nPendingDrawer = -1;
  }
  if (count <= 0) return false;
  uint8_t buf[sizeof m_Carry + 256];
  int n = m_nCarry;
  std::memcpy(buf, m_Carry, static_cast<size_t>(m_nCarry));
  if (count > 256) count = 256;
  std::memcpy(buf + n, bytes, static_cast<size_t>(count));
  n += count;

  escpos::PrinterFlags f;
  f.coverOpen = m_bCoverOpen;
  f.paperEnd = m_bPaperEnd;
  f.offline = m_bOffline;
  f.drawerState = m_DrawerState;
  const escpos::StatusReadResult r =
      ports::DecodeStatusFor<Line>(buf, static_cast<size_t>(n), IsThermal(), f);
  m_bCoverOpen = f.coverOpen;
  m_bPaperEnd = f.paperEnd;
  m_bOffline = f.offline;
  m_DrawerState = f.drawerState;
  m_nPendingDrawer = r.pendingDrawerState;
  m_nCarry = static_cast<int>(r.carry);
  std::memcpy(m_Carry, buf + n - m_nCarry, static_cast<size_t>(m_nCarry));
  if (r.processIdSeen && m_pPrinter != nullptr) PortOutputComplete(m_pPrinter);
  // DLE EOT replies: each to the request it answers.
  Conn& c = Slot();
  bool ownAnswered = false;
  for (int i = 0; i < r.replyCount; ++i)
    if (c.replies.Deliver(r.replies[i], GetTickCount()) == ports::ReplyOwner::StatusThread)
      ownAnswered = true;
  return ownAnswered;
}

template <class Line>
DWORD WINAPI CPort<Line>::StatusThread(LPVOID param) {
  CPort* self = static_cast<CPort*>(param);
  unsigned passes = 0;
  while (!self->m_bStop) self->StatusPass(&passes);
  self->m_bStatusThreadRunning = 0;
  return 0;
}

template <class Line>
void CPort<Line>::StatusPass(unsigned* passes) {
  ports::SleepUnlessStopped(m_bStop, m_bFastPoll ? Line::kFastStatusPassMs : Line::kStatusPassMs);
  if (m_bStop) return;
  Conn& c = Slot();

  if (m_bOffline) {
    // Never inside another caller's write: after it, before the next.
    if (ports::TakeWriteTurn(c, m_bStop)) {
      c.line.Write(escpos::kAutoStatusOn, sizeof escpos::kAutoStatusOn);
      LeaveCriticalSection(&c.writeLock);
    }
    ports::SleepUnlessStopped(m_bStop, 100);
  }

  EnterCriticalSection(&c.ioLock);
  uint8_t incoming[256];
  int got = 0;
  const bool hold = m_bHoldStatusRead || (c.drawerPort && c.drawerPort->m_bHoldStatusRead);
  if (!hold) got = c.line.ReadWaiting(incoming, sizeof incoming);
  DecodeIncoming(incoming, got);
  LeaveCriticalSection(&c.ioLock);

  ++*passes;
  Supervision supervision(*this, passes);
  c.line.Supervise(supervision);
  m_bThreadStarted = 1;
  InterlockedIncrement(&m_nPassesDone);
}

template <class Line>
void CPort<Line>::AwaitStatusPass(unsigned long limitMs) {
  // The pass running now may have read before the call: two more ends mean a whole new pass.
  const LONG start = m_nPassesDone;
  const DWORD began = GetTickCount();
  while (m_bStatusThreadRunning && !m_bStop && m_nPassesDone - start < 2 &&
         GetTickCount() - began < limitMs)
    Sleep(10);
}

template <class Line>
void CPort<Line>::Supervision::Note(const char* text) {
  // A state is told once it held for a few passes, not at every pass.
  if (*passes_ > 5) {
    OutputDebugStringA(text);
    *passes_ = 0;
  }
}

template <class Line>
void CPort<Line>::Supervision::PowerOn() {
  port_.m_bPowerOff = 0;
  Note("Power ON");
}

template <class Line>
void CPort<Line>::Supervision::PowerOff() {
  if (port_.m_pPrinter != nullptr) PortClearDownloadMarks(port_.m_pPrinter);
  port_.m_bPowerOff = 1;
  Note("Power OFF");
}

template <class Line>
void CPort<Line>::Supervision::DownloadsLost() {
  if (port_.m_pPrinter != nullptr) PortClearDownloadMarks(port_.m_pPrinter);
}

template <class Line>
int CPort<Line>::Supervision::AskOfflineStatus() {
  Conn& c = port_.Slot();
  if (!ports::TakeWriteTurn(c, port_.m_bStop)) return -1;   // one long write: ask next pass
  const unsigned long queued = c.line.OutputQueued();
  EnterCriticalSection(&c.ioLock);
  c.replies.Expect(ports::ReplyOwner::StatusThread, GetTickCount());
  LeaveCriticalSection(&c.ioLock);
  const bool sent = c.line.Write(escpos::kOfflineStatusRequest, sizeof escpos::kOfflineStatusRequest);
  if (!sent) {
    EnterCriticalSection(&c.ioLock);
    c.replies.Withdraw();
    LeaveCriticalSection(&c.ioLock);
  }
  LeaveCriticalSection(&c.writeLock);

  // Long enough for the output still queued in front of the request to go out first.
  DWORD window = c.line.ReplyDeadlineMs(sizeof escpos::kOfflineStatusRequest, 1, queued);
  if (window < 200) window = 200;
  const DWORD asked = GetTickCount();
  int total = 0;
  bool answered = false;
  while (sent && !answered && !port_.m_bStop && GetTickCount() - asked < window) {
    Sleep(10);
    EnterCriticalSection(&c.ioLock);
    uint8_t buf[256];
    const int n = c.line.ReadWaiting(buf, sizeof buf);
    answered = port_.DecodeIncoming(buf, n);
    LeaveCriticalSection(&c.ioLock);
    total += n;
  }
  return total;
}

template <class Line>
template <class F>
void CPort<Line>::Supervision::WithConnectionHeld(F change) {
  Conn& c = port_.Slot();
  EnterCriticalSection(&c.writeLock);
  EnterCriticalSection(&c.ioLock);
  change();
  LeaveCriticalSection(&c.ioLock);
  LeaveCriticalSection(&c.writeLock);
}
