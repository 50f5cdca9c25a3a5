#pragma once
// CPort: the printer side's status thread. Each pass switches automatic status back on where
// needed, reads and decodes what arrived (status blocks, the process-identifier reply, the
// replies to everyone's status requests), then lets the line supervise the printer (power,
// echo, reconnection). While it runs it is the one reader of the connection.
#include <cstring>

#include "transport/port/arrival_wait.h"
#include "transport/port/connection.h"
#include "transport/port/write_whole.h"
#include "transport/port/port.h"
#include "transport/protocol/status_bytes.h"
#include "transport/protocol/status_read.h"

namespace ports {
// The status thread's turn at the write lock: while another caller's Write holds it, the
// writers that come next let the status thread go first, so jobs that follow one another never
// starve its requests; one long Write is waited for up to kStatusTurnMs. True with the lock held.
template <class Conn>
bool TakeWriteTurn(Conn& c, const std::atomic<int>& stop) {
  if (TryEnterCriticalSection(&c.writeLock)) return true;
  c.statusWaiting = 1;
  const DWORD start = GetTickCount();
  bool taken = false;
  while (!stop && GetTickCount() - start < kStatusTurnMs &&
         !(taken = TryEnterCriticalSection(&c.writeLock) != 0))
    Sleep(1);
  c.statusWaiting = 0;
  return taken;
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
  const escpos::PrinterFlags before = f;
  escpos::StatusReadResult r = Traits::kDecodeStatus(buf, static_cast<size_t>(n), IsThermal(), f);
  ports::RefineRead(Slot().line, bytes, count, before, f, r);
  HoldNewFault(r.blocks, before, f);
  m_bCoverOpen = f.coverOpen;
  m_bPaperEnd = f.paperEnd;
  m_bOffline = f.offline;
  m_DrawerState = f.drawerState;
  m_nPendingDrawer = r.pendingDrawerState;
  m_nCarry = static_cast<int>(r.carry);
  std::memcpy(m_Carry, buf + n - m_nCarry, static_cast<size_t>(m_nCarry));
  if (r.statusBackNow) m_bStatusBackNow = 1;
  if (r.processIdSeen && m_pPrinter != nullptr) PortOutputComplete(m_pPrinter);
  if (r.lastConfirmation >= 0) m_nLastConfirmation = r.lastConfirmation;
  for (int i = 0; i < r.confirmationCount; ++i) {
    if (m_nConfirmations == kKeptConfirmations) {
      std::memmove(m_Confirmations, m_Confirmations + 1, sizeof m_Confirmations - sizeof(long));
      --m_nConfirmations;
    }
    m_Confirmations[m_nConfirmations++] = r.confirmations[i];
  }
  // DLE EOT replies: each to the request it answers.
  Conn& c = Slot();
  bool ownAnswered = false;
  for (int i = 0; i < r.replyCount; ++i)
    if (c.replies.Deliver(r.replies[i], GetTickCount()) == ports::ReplyOwner::StatusThread) {
      ownAnswered = true;
      m_nOwnReply = r.replies[i];
    }
  // Another reader (a caller's Read, TakeIncoming) may decode the status thread's reply while it
  // waits for it: it is told so.
  if (ownAnswered) m_bOwnReplySeen = 1;
  return ownAnswered;
}

template <class Line>
void CPort<Line>::HoldNewFault(int blocks, const escpos::PrinterFlags& before,
                               escpos::PrinterFlags& f) {
  // Only the status thread checks a block, and only once it runs: the claim reads its blocks
  // itself.
  if (blocks == 0 || !m_bStatusThreadRunning || !m_bThreadStarted) return;
  // Offline alone is a fault only where the line reports it as one (GetStatus answers its code).
  const bool offlineFaults = Traits::kOfflineStatus != 0;
  const bool fault = f.coverOpen || f.paperEnd || (offlineFaults && f.offline);
  const bool newFault = (f.coverOpen && !before.coverOpen) || (f.paperEnd && !before.paperEnd) ||
                        (offlineFaults && f.offline && !before.offline);
  if (!newFault && !(m_bFaultHeld && fault)) {
    // The last block shows no fault (or one already shown): the check is moot.
    m_bFaultHeld = 0;
    return;
  }
  // A block that shows a new fault waits for the printer's word (DLE EOT 2, a real-time request
  // it answers at once, also while it holds output): a block it never sent (line noise) raises
  // nothing. One check for every reader of the connection: the status thread makes it.
  if (!m_bFaultHeld) m_nFaultChecks = 0;
  m_HeldFault = f;
  ++m_nHeldBlocks;
  m_bFaultHeld = 1;
  f.coverOpen = before.coverOpen;
  f.paperEnd = before.paperEnd;
  f.offline = before.offline;
  m_StopPause.Nudge();
}

template <class Line>
void CPort<Line>::CheckHeldFault(Supervision& supervision) {
  if (!m_bFaultHeld) return;
  if (m_nFaultChecks >= kFaultCheckPasses) {
    // No word from it for so many passes (its line busy with output, or it answers nothing):
    // the block stands.
    ApplyHeldFault();
    return;
  }
  const long blocksBefore = m_nHeldBlocks;
  const int heard = supervision.AskOfflineStatus(kFaultCheckReplyMs);
  if (!m_bFaultHeld) return;  // a later block made it moot meanwhile
  if (heard < 0 || !m_bOwnReplySeen) {
    // Output is going out, or no reply yet (a printer that stalled answers nothing, whatever
    // its state): asked again at the next pass.
    ++m_nFaultChecks;
    return;
  }
  Conn& c = Slot();
  EnterCriticalSection(&c.ioLock);
  const escpos::PrinterFlags held = m_HeldFault;
  LeaveCriticalSection(&c.ioLock);
  const uint8_t reply = static_cast<uint8_t>(m_nOwnReply);
  const bool coverOpen = escpos::CoverOpenFromOfflineStatus(reply);
  const bool paperStop = (reply & 0x20) != 0;
  // Offline: the cover, the feed button, paper end or an error (bits 2, 3, 5, 6) holds it.
  const bool offline = (reply & 0x6C) != 0;
  const bool offlineFaults = Traits::kOfflineStatus != 0;
  if ((held.coverOpen && coverOpen) || (held.paperEnd && paperStop) ||
      (offlineFaults && held.offline && offline)) {
    ApplyHeldFault();
    return;
  }
  // The printer says otherwise: the block was not its own. Another block that came while it
  // was asked may be younger than the reply: the printer is asked again at once.
  EnterCriticalSection(&c.ioLock);
  const bool later = m_nHeldBlocks != blocksBefore;
  if (!later) m_bFaultHeld = 0;
  m_nFaultChecks = 0;
  LeaveCriticalSection(&c.ioLock);
  if (later) m_StopPause.Nudge();
  else OutputDebugStringA("Status block not confirmed by the printer");
}

template <class Line>
void CPort<Line>::ApplyHeldFault() {
  Conn& c = Slot();
  EnterCriticalSection(&c.ioLock);
  if (m_bFaultHeld) {
    m_bCoverOpen = m_HeldFault.coverOpen;
    m_bPaperEnd = m_HeldFault.paperEnd;
    m_bOffline = m_HeldFault.offline;
  }
  m_bFaultHeld = 0;
  m_nFaultChecks = 0;
  LeaveCriticalSection(&c.ioLock);
}

template <class Line>
DWORD WINAPI CPort<Line>::StatusThread(LPVOID param) {
  CPort* self = static_cast<CPort*>(param);
  unsigned passes = 0;
  while (!self->m_bStop) self->StatusPass(&passes);
  ports::Tell(self->Slot().line, ports::PortEvent::StatusThreadEnd);
  ports::EndSupervision(self->Slot().line);
  self->m_bStatusThreadRunning = 0;
  return 0;
}

template <class Line>
void CPort<Line>::StatusPass(unsigned* passes) {
  m_StopPause.Pause(m_bFastPoll ? Traits::kFastStatusPassMs : Traits::kStatusPassMs);
  if (m_bStop) return;
  Conn& c = Slot();

  if (m_bStatusBackDue.exchange(0)) m_bOffline = 1;
  if (m_bOffline) {
    // Never inside another caller's write: after it, before the next.
    if (ports::TakeWriteTurn(c, m_bStop)) {
      ports::Tell(c.line, ports::PortEvent::StatusBackOn);
      long took = 0;
      ports::WriteWhole(c, escpos::kAutoStatusOn, sizeof escpos::kAutoStatusOn, true, &took);
      LeaveCriticalSection(&c.writeLock);
    }
    m_StopPause.Pause(100);
  }

  EnterCriticalSection(&c.ioLock);
  uint8_t incoming[256];
  int got = 0;
  const bool hold = m_bHoldStatusRead || (c.drawerPort && c.drawerPort->m_bHoldStatusRead);
  const DWORD readStart = GetTickCount();
  if (!hold) got = c.line.ReadWaiting(incoming, sizeof incoming);
  m_dwPassReadMs = GetTickCount() - readStart;
  m_nPassReadBytes = got;
  DecodeIncoming(incoming, got);
  LeaveCriticalSection(&c.ioLock);
  // Not under the ioLock: the write lock comes first. One long write in the way: the next pass.
  if (m_bStatusBackNow && ports::TakeWriteTurn(c, m_bStop)) {
    m_bStatusBackNow = 0;
    long took = 0;
    ports::WriteWhole(c, escpos::kAutoStatusOn, sizeof escpos::kAutoStatusOn, true, &took);
    LeaveCriticalSection(&c.writeLock);
    m_StopPause.Pause(100);
  }

  ++*passes;
  Supervision supervision(*this, passes);
  CheckHeldFault(supervision);
  c.line.Supervise(supervision);
  m_bThreadStarted = 1;
  ++m_nPassesDone;
  TellStatusChange();
}

// The printer is taken as having lost what it had not printed (its downloads, the output it did
// not confirm, which the asynchronous writer sends again). It may have kept part of it all the
// same, so the next write on the connection starts clean. Any thread; no lock needed.
template <class Line>
void CPort<Line>::PrinterMayHoldFragment() {
  if (m_nSlot < 0) return;
  const escpos::CleanStartKind kind =
      IsThermal() ? escpos::CleanStartKind::DropHeld : escpos::CleanStartKind::EndLine;
  Slot().startClean = static_cast<LONG>(kind);
  if (m_pPrinter != nullptr) PortClearDownloadMarks(m_pPrinter);
}

template <class Line>
void CPort<Line>::TellStatusChange() {
  if (m_hStatusChanged == nullptr) return;
  // A steady fault is told at every pass too: each poll of it has work (the error latch, the
  // printer's download marks).
  const int state = FlagStatus() | (m_bPowerOff ? 0x10000 : 0);
  if (state != 0 || m_bError || state != m_nLastPassState) SetEvent(m_hStatusChanged);
  m_nLastPassState = state;
}

template <class Line>
bool CPort<Line>::AwaitStatusPass(unsigned long limitMs) {
  // The pass running now may have read before the call: two more ends mean a whole new pass.
  const LONG start = m_nPassesDone;
  const DWORD began = GetTickCount();
  while (m_bStatusThreadRunning && !m_bStop && m_nPassesDone - start < 2 &&
         GetTickCount() - began < limitMs)
    Sleep(10);
  return m_nPassesDone - start >= 2;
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
  // Off, or only out of reach (a pulled cable) and holding what it had received.
  port_.PrinterMayHoldFragment();
  port_.m_bPowerOff = 1;
  Note("Power OFF");
}

template <class Line>
void CPort<Line>::Supervision::DownloadsLost() {
  port_.PrinterMayHoldFragment();
}

template <class Line>
void CPort<Line>::Supervision::NewConnection() {
  port_.PrinterMayHoldFragment();
}

template <class Line>
void CPort<Line>::Supervision::ImagesLost() {
  if (port_.m_pPrinter != nullptr) PortClearImageMarks(port_.m_pPrinter);
}

template <class Line>
int CPort<Line>::Supervision::AskOfflineStatus(unsigned long minimumMs) {
  Conn& c = port_.Slot();
  if (!ports::TakeWriteTurn(c, port_.m_bStop)) return -1;  // one long write: ask next pass
  const unsigned long queued = c.line.OutputQueued();
  EnterCriticalSection(&c.ioLock);
  port_.m_bOwnReplySeen = 0;
  c.replies.Expect(ports::ReplyOwner::StatusThread, GetTickCount());
  LeaveCriticalSection(&c.ioLock);
  long took = 0;
  const bool sent = ports::WriteWhole(c, escpos::kOfflineStatusRequest,
                                      sizeof escpos::kOfflineStatusRequest, true, &took);
  if (!sent) {
    EnterCriticalSection(&c.ioLock);
    c.replies.Withdraw();
    LeaveCriticalSection(&c.ioLock);
  }
  LeaveCriticalSection(&c.writeLock);

  // Long enough for the output still queued in front of the request to go out first.
  DWORD window = c.line.ReplyDeadlineMs(sizeof escpos::kOfflineStatusRequest, 1, queued);
  if (window < minimumMs) window = minimumMs;
  const DWORD asked = GetTickCount();
  int total = 0;
  bool answered = false;
  while (sent && !answered && !port_.m_bStop && GetTickCount() - asked < window) {
    const DWORD waited = GetTickCount() - asked;
    ports::AwaitIncoming(c, waited < window ? window - waited : 0);
    EnterCriticalSection(&c.ioLock);
    uint8_t buf[256];
    const int n = c.line.ReadWaiting(buf, sizeof buf);
    answered = port_.DecodeIncoming(buf, n) || port_.m_bOwnReplySeen;
    LeaveCriticalSection(&c.ioLock);
    total += n;
  }
  return answered && total == 0 ? 1 : total;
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

template <class Line>
bool CPort<Line>::Supervision::StatusBackNow() {
  Conn& c = port_.Slot();
  if (!ports::TakeWriteTurn(c, port_.m_bStop)) return false;
  // After the rest of a torn write, never inside it.
  long took = 0;
  ports::WriteWhole(c, escpos::kAutoStatusOn, sizeof escpos::kAutoStatusOn, true, &took);
  LeaveCriticalSection(&c.writeLock);
  port_.m_StopPause.Pause(100);
  return true;
}

template <class Line>
int CPort<Line>::Supervision::WriteNul() {
  static const uint8_t kNul[1] = {0x00};
  Conn& c = port_.Slot();
  if (!ports::TakeWriteTurn(c, port_.m_bStop)) return -1;
  long took = 0;
  const bool taken = ports::WriteWhole(c, kNul, sizeof kNul, true, &took);
  LeaveCriticalSection(&c.writeLock);
  return taken ? 1 : 0;
}

template <class Line>
void CPort<Line>::Supervision::ProbeAnswered() {
  // The reply to DLE EOT 2 says whether the cover is open and whether paper end stopped the
  // printer; anything else waits for the next status block.
  const uint8_t reply = static_cast<uint8_t>(port_.m_nOwnReply);
  port_.m_bCoverOpen = escpos::CoverOpenFromOfflineStatus(reply) ? 1 : 0;
  port_.m_bPaperEnd = (reply & 0x20) != 0 ? 1 : 0;
}

template <class Line>
void CPort<Line>::Supervision::ProbeUnanswered() {
  port_.PrinterMayHoldFragment();
  port_.m_bCoverOpen = 1;
  port_.m_bPaperEnd = 1;
  port_.m_bOffline = 1;
}
