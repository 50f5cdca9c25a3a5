#pragma once
// CPort: the claim-time checks (status probe and identity handshake) and the start of the
// status thread.
#include <cstring>

#include "transport/port/connection.h"
#include "transport/port/write_whole.h"
#include "transport/port/port.h"
#include "transport/protocol/identity.h"
#include "transport/protocol/status_bytes.h"

namespace ports {
inline void RandomBytes(uint8_t* out, size_t n) {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  uint64_t x = static_cast<uint64_t>(t.QuadPart) ^
               (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
               static_cast<uint64_t>(GetTickCount()) ^ reinterpret_cast<uintptr_t>(out);
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    out[i] = static_cast<uint8_t>(x >> 24);
  }
}
}  // namespace ports

template <class Line>
int CPort<Line>::Claim(unsigned long timeoutMs) {
  m_bOffline = 0;
  m_bCoverOpen = 0;
  m_bPaperEnd = 0;
  m_bError = 0;
  m_nClaimTimeout = timeoutMs;
  m_ClaimReplies.Reset();
  ports::Tell(Slot().line, ports::PortEvent::ClaimStart, static_cast<long>(timeoutMs));

  int r = Check();
  bool inTime = true;
  if (r != 0) {
    const DWORD first = GetTickCount();
    while (r != 0) {
      if (GetTickCount() - first > timeoutMs) {
        // A printer that said nothing (or nothing yet) gets one last probe where the line says.
        if (Traits::kFinalCheckAfterClaimTime && r != 201 && r != 203) r = Check();
        if (r != 0) {
          ports::Tell(Slot().line, ports::PortEvent::CheckFailed, r);
          ReleaseSideMark();
          return r;
        }
        inTime = false;
        break;
      }
      r = Check();
    }
    if (inTime) Sleep(500);
  }
  // A pass of the last probe after the claim time lets the claim go on without a word.
  if (inTime) ports::Tell(Slot().line, ports::PortEvent::CheckPassed);
  if (IsThermal()) {
    int id = KALDO_ID_Chick();
    for (int asked = 1; id != 0 && asked < Traits::kIdentityAttempts; ++asked) {
      Sleep(ports::kIdentityRetryPauseMs);
      id = KALDO_ID_Chick();
    }
    if (id != 0) {
      ports::Tell(Slot().line, ports::PortEvent::IdentityFailed);
      ReleaseSideMark();
      return 106;
    }
    ports::Tell(Slot().line, ports::PortEvent::IdentityPassed);
  }
  if (IsDrawerSide()) {
    ports::Tell(Slot().line, ports::PortEvent::ClaimDone);
    return 0;
  }

  m_bStop = 0;
  // The status thread pauses on this between its passes, so it does not wake until a pass is due.
  m_StopPause.Reset();
  if (m_hStatusChanged == nullptr) m_hStatusChanged = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  m_nLastPassState = -1;  // the first pass tells its state
  m_bOffline = 1;         // the first pass switches automatic status back on
  m_bStatusBackDue = 0;
  m_bPowerOff = 0;
  m_bThreadStarted = 0;
  m_nCarry = 0;
  m_nConfirmations = 0;
  m_bFaultHeld = 0;
  m_nFaultChecks = 0;
  m_nPendingDrawer = -1;
  m_bStatusThreadRunning = 1;  // from here on the status thread is the connection's reader
  DWORD id = 0;
  m_pStatusThread = CreateThread(nullptr, 0, &CPort::StatusThread, this, 0, &id);
  if (m_pStatusThread == nullptr) {
    m_bStatusThreadRunning = 0;
    ReleaseSideMark();
    return 111;
  }
  m_dwStatusThreadId = id;
  while (!m_bThreadStarted) Sleep(200);
  Sleep(250);
  ports::Tell(Slot().line, ports::PortEvent::ClaimDone);
  return 0;
}

template <class Line>
int CPort<Line>::Check() {
  if (Traits::kClaimProbeEveryPrinter) return CheckEveryPrinter();
  if (!IsThermal()) return CheckOther();
  return Traits::kClaimProbeOneAtATime ? CheckThermalOneAtATime() : CheckThermal();
}

template <class Line>
int CPort<Line>::CheckEveryPrinter() {
  if (IsDrawerSide()) {
    if (m_pPrinter == nullptr) {
      // Alone on the device: the drawer shows it can write, and asks nothing at its claim.
      static const uint8_t kNul[1] = {0x00};
      Write(kNul, sizeof kNul);
      return 0;
    }
    // Beside a printer of the process the printer side reads the device: a running thermal
    // printer's flags answer, anything else passes (the drawer takes its state from there).
    if (Traits::kDrawerCheckFromPrinter) {
      const int fromPrinter = CheckFromPrinterFlags();
      if (fromPrinter >= 0) return fromPrinter;
    }
    // A printer still in its claim reads nothing for the drawer yet: the drawer asks itself.
    if (Traits::kDrawerProbesBesideClaimingPrinter && PrinterStillClaiming())
      return Traits::kClaimProbeOneAtATime ? CheckThermalOneAtATime() : CheckThermal();
    return 0;
  }
  // Thermal or impact, the printer itself says whether its cover is open or its paper out; a
  // printer that says nothing is not claimed.
  return Traits::kClaimProbeOneAtATime ? CheckThermalOneAtATime() : CheckThermal();
}

template <class Line>
int CPort<Line>::CheckThermalOneAtATime() {
  // Cover first, then paper, one request at a time, each read 10 ms after it. Replies are
  // matched to the requests in the order asked, over the whole claim (m_ClaimReplies): a late
  // reply to a request of an earlier attempt, or to an earlier question, is never taken for the
  // answer to the current one. A request is asked again after a silence long enough to take it
  // as lost; its reply, should it still come within one probe's time, answers that same
  // question. A printer switched on in the middle of the claim answers only what it was asked
  // since: the requests it never got age out of the matching within one probe's time.
  constexpr DWORD kAskAgainMs = 300;
  const uint8_t* const requests[2] = {escpos::kOfflineStatusRequest, escpos::kPaperStatusRequest};
  const DWORD start = GetTickCount();
  int step = 0;
  bool awaiting = false;
  DWORD askedAt = 0;
  for (;;) {
    if (GetTickCount() - start > Traits::kClaimProbeMs) return Traits::kNoAnswerCode;
    if (!awaiting || GetTickCount() - askedAt >= kAskAgainMs) {
      if (Write(requests[step], 3)) {
        m_ClaimReplies.Asked(step, static_cast<uint32_t>(GetTickCount()));
        awaiting = true;
        askedAt = GetTickCount();
      }
    }
    Sleep(10);
    uint8_t buf[256];
    const int n = Read(buf, sizeof buf);
    bool answered = false;
    uint8_t answer = 0;
    const DWORD now = GetTickCount();
    for (int i = 0; i < n; ++i)
      if (escpos::IsStatusReplyByte(buf[i]) &&
          m_ClaimReplies.Answered(now, static_cast<uint32_t>(Traits::kClaimProbeMs)) == step &&
          !answered) {
        answered = true;
        answer = buf[i];
      }
    if (answered) {
      awaiting = false;
      if (step == 0) {
        if (escpos::CoverOpenFromOfflineStatus(answer)) return 201;
        step = 1;
        continue;
      }
      if (escpos::PaperEndFromPaperStatus(answer)) return 203;
      Slot().line.NoteClaimSignals();
      return 0;
    }
    Sleep(100);
  }
}

template <class Line>
bool CPort<Line>::PrinterStillClaiming(bool thermalOnly) {
  ports::LockTable();
  const CPort* printerPort = m_bOpen && m_nSlot >= 0 ? Slot().printerPort : nullptr;
  const bool claiming = printerPort != nullptr && printerPort != this &&
                        !printerPort->m_bStatusThreadRunning && !printerPort->m_bStop &&
                        (!thermalOnly || printerPort->IsThermal());
  ports::UnlockTable();
  return claiming;
}

template <class Line>
int CPort<Line>::CheckFromPrinterFlags() {
  int code = -1;
  ports::LockTable();
  CPort* printerPort = m_bOpen && m_nSlot >= 0 ? Slot().printerPort : nullptr;
  // From the start of its status thread: until the thread's first pass reads the printer's
  // status, the offline mark its claim set answers (106), and the drawer asks again.
  if (printerPort != nullptr && printerPort != this && printerPort->m_bStatusThreadRunning &&
      printerPort->IsThermal())
    code = printerPort->m_bCoverOpen  ? 201
           : printerPort->m_bPaperEnd ? 203
           : printerPort->m_bOffline  ? 106
                                      : 0;
  ports::UnlockTable();
  if (code > 0) {
    ports::Tell(Slot().line, ports::PortEvent::CheckFromPrinter, code);
    // The claim asks again at once: let the printer's status thread move meanwhile.
    Sleep(10);
  }
  return code;
}

template <class Line>
int CPort<Line>::CheckThermal() {
  const DWORD start = GetTickCount();
  // Bytes collect over the passes of this check, and every probe sent is answered by three
  // replies: the newest probe's replies are the last three once all that were asked for are
  // here, so a late answer to an earlier probe is never mixed with a newer one.
  uint8_t buf[256];
  int n = 0;
  int sent = 0, replies = 0;
  auto collect = [&] {
    if (n > static_cast<int>(sizeof buf) - 64) {
      std::memmove(buf, buf + n - 32, 32);
      n = 32;
    }
    const int got = Read(buf + n, sizeof buf - n);
    for (int i = n; i < n + got; ++i)
      if (escpos::IsStatusReplyByte(buf[i])) ++replies;
    n += got;
  };
  auto complete = [&] { return replies >= 3 * sent || (sent == 1 && n == 3); };
  for (;;) {
    if (GetTickCount() - start > Traits::kClaimProbeMs) return Traits::kNoAnswerCode;
    if (Write(escpos::kClaimProbe, sizeof escpos::kClaimProbe)) ++sent;
    Sleep(100);
    collect();
    for (int again = 0; again < 5 && !complete(); ++again) {
      Sleep(50);
      collect();
    }
    if (sent == 0 || !complete()) continue;
    const escpos::ProbeReply reply = escpos::DecodeClaimProbeReply(buf, n);
    if (reply.verdict == escpos::ProbeVerdict::Incomplete) continue;
    Slot().line.NoteClaimSignals();
    if (reply.verdict == escpos::ProbeVerdict::CoverOpen) return 201;
    if (reply.verdict == escpos::ProbeVerdict::PaperEnd) return 203;
    if (reply.drawerPinLow >= 0) m_DrawerState = reply.drawerPinLow;
    return 0;
  }
}

template <class Line>
int CPort<Line>::CheckOther() {
  static const uint8_t kNul[1] = {0x00};
  // A drawer beside a printer of this process asks nothing: the printer side reads the
  // connection, and the drawer takes the state from it.
  if (IsDrawerSide() && m_pPrinter != nullptr) {
    if (Traits::kDrawerCheckFromPrinter) {
      const int fromPrinter = CheckFromPrinterFlags();
      if (fromPrinter >= 0) return fromPrinter;
    }
    // A thermal printer still in its claim reads nothing for the drawer yet: the drawer asks it
    // itself. Any other printer passes.
    if (Traits::kDrawerProbesBesideClaimingPrinter && PrinterStillClaiming(true))
      return Traits::kClaimProbeOneAtATime ? CheckThermalOneAtATime() : CheckThermal();
    return 0;
  }
  if (!Traits::kClaimCheckAsksSensor) {
    // A drawer alone wakes the line with one NUL byte and reads its sensor after the claim (a
    // printer still switched off is claimed); a printer that is not thermal is not asked
    // anything. A connection the line knows to reach no printer port is sent nothing.
    if (IsDrawerSide()) {
      if (ports::ReachesNoPrinterPort(Slot().line)) {
        Sleep(10);  // the claim asks again at once
        return Traits::kNoAnswerCode;
      }
      Write(kNul, sizeof kNul);
    }
    return 0;
  }
  if (!Write(kNul, sizeof kNul)) return 0;
  Write(escpos::kPrinterStatusRequest, sizeof escpos::kPrinterStatusRequest);
  Sleep(100);
  uint8_t buf[256];
  int n = Read(buf, sizeof buf);
  for (int again = 0; again < 5 && n == 0; ++again) {
    Sleep(50);
    n = Read(buf, sizeof buf);
  }
  if (n == 0) {
    m_DrawerState = m_pDrawer == nullptr ? 1 : 0;
    return 0;
  }
  if (m_pDrawer != nullptr) m_DrawerState = DrawerStatusFromRead(buf, n);
  return 0;
}

template <class Line>
int CPort<Line>::KALDO_ID_Chick() {
  uint8_t random[escpos::kIdentityRandomSize];
  ports::RandomBytes(random, sizeof random);
  const escpos::IdentityChallenge challenge = escpos::MakeIdentityChallenge(random);
  const escpos::IdentityAnswer expected = escpos::ExpectedIdentityAnswer(challenge);
  if (!Write(challenge.data(), static_cast<long>(challenge.size()))) return 106;
  Sleep(Traits::kIdentityFirstWaitMs);
  uint8_t buf[256];
  size_t n = 0;
  int quiet = 0;
  for (int reads = 0; reads < Traits::kIdentityReads; ++reads) {
    if (n == sizeof buf) {
      // Keep the newest bytes; the answer cannot be longer than the kept part.
      std::memmove(buf, buf + sizeof buf / 2, sizeof buf / 2);
      n = sizeof buf / 2;
    }
    const int got = Read(buf + n, static_cast<unsigned long>(sizeof buf - n));
    n += static_cast<size_t>(got);
    if (escpos::FindIdentityAnswer(buf, n, expected)) return 0;
    // A whole reply came and the line stayed quiet since: it was not the expected one.
    quiet = got == 0 ? quiet + 1 : 0;
    if (quiet >= 3 && n >= escpos::kIdentityReplySize) return 106;
    Sleep(Traits::kIdentityReadGapMs);
  }
  return 106;
}
