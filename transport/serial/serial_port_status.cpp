// The printer side's status thread: automatic status back, power detection and the
// process-identifier reply. While it runs it is the one reader of the port.
#include <cstring>

#include "transport/protocol/status_read.h"
#include "transport/serial/line_settings.h"
#include "transport/serial/port_table.h"
#include "transport/serial/serial_port.h"

using namespace serial;

namespace {
const uint8_t kAutoStatusOn[3] = {0x1D, 0x61, 0xFF};
const uint8_t kOfflineStatus[3] = {0x10, 0x04, 0x02};

// Sleeps up to `ms`, in short steps so that a stop request ends the wait.
void SleepUnlessStopped(const volatile int& stop, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!stop && GetTickCount() - start < ms) Sleep(10);
}

}  // namespace

// Decodes bytes read from the port into this printer-side object's flags. Called with the
// connection's ioLock held, by the status thread or by another reader of the connection.
bool CSerialPort::DecodeIncoming(const uint8_t* bytes, int count) {
  if (m_nPendingDrawer >= 0) {
    m_DrawerState = m_nPendingDrawer;
    m_nPendingDrawer = -1;
  }
  if (count <= 0) return false;
  uint8_t buf[sizeof m_Carry + 256];
  int n = 0;
  std::memcpy(buf, m_Carry, static_cast<size_t>(m_nCarry));
  n = m_nCarry;
  if (count > 256) count = 256;
  std::memcpy(buf + n, bytes, static_cast<size_t>(count));
  n += count;

  escpos::PrinterFlags f;
  f.coverOpen = m_bCoverOpen;
  f.paperEnd = m_bPaperEnd;
  f.offline = m_bOffline;
  f.drawerState = m_DrawerState;
  const escpos::StatusReadResult r = escpos::DecodeStatusRead(buf, static_cast<size_t>(n), IsThermal(), f);
  m_bCoverOpen = f.coverOpen;
  m_bPaperEnd = f.paperEnd;
  m_bOffline = f.offline;
  m_DrawerState = f.drawerState;
  m_nPendingDrawer = r.pendingDrawerState;
  m_nCarry = static_cast<int>(r.carry);
  std::memcpy(m_Carry, buf + n - m_nCarry, static_cast<size_t>(m_nCarry));
  if (r.processIdSeen && m_pPrinter != nullptr) PortOutputComplete(m_pPrinter);
  // DLE EOT replies: each to the request it answers.
  Connection& c = LocalSlot(m_nSlot);
  bool ownAnswered = false;
  for (int i = 0; i < r.replyCount; ++i)
    if (c.replies.Deliver(r.replies[i], GetTickCount()) == ReplyOwner::StatusThread)
      ownAnswered = true;
  return ownAnswered;
}

DWORD WINAPI CSerialPort::StatusThread(LPVOID param) {
  CSerialPort* self = static_cast<CSerialPort*>(param);
  unsigned passes = 0;
  while (!self->m_bStop) self->StatusPass(&passes);
  self->m_bStatusThreadRunning = 0;
  SetEvent(self->m_hThreadExit);
  return 0;
}

void CSerialPort::StatusPass(unsigned* passCounter) {
  SleepUnlessStopped(m_bStop, m_bFastPoll ? 50 : 500);
  if (m_bStop) return;
  Connection& c = LocalSlot(m_nSlot);

  if (m_bOffline) {
    // Never inside another caller's write: if one runs, switch automatic status back on later.
    if (TryEnterCriticalSection(&c.writeLock)) {
      RawWrite(kAutoStatusOn, sizeof kAutoStatusOn);
      LeaveCriticalSection(&c.writeLock);
    }
    SleepUnlessStopped(m_bStop, 100);
  }

  EnterCriticalSection(&c.ioLock);
  std::memset(m_StatusBuffer, 0, sizeof m_StatusBuffer);
  m_nStatusBytes = 0;
  const bool hold = m_bHoldStatusRead || (c.drawerPort && c.drawerPort->m_bHoldStatusRead);
  if (!hold) m_nStatusBytes = RawRead(m_StatusBuffer, sizeof m_StatusBuffer);
  DecodeIncoming(m_StatusBuffer, m_nStatusBytes);
  LeaveCriticalSection(&c.ioLock);

  ++*passCounter;
  ProbePower(passCounter);
  m_bThreadStarted = 1;
}

void CSerialPort::ProbePower(unsigned* passCounter) {
  const bool ctsOn = LineCtsOn();
  if (ctsOn) {
    if (!m_bCtsOffAtClaim) {
      // A printer that drives CTS is on. m_bOffline stays as it is: only a status block that
      // actually arrives shows that automatic status back is on again after a power cycle.
      m_bPowerOff = 0;
      if (*passCounter > 5) {
        OutputDebugStringA("Power ON");
        *passCounter = 0;
      }
    }
    return;
  }

  // CTS off, or no line state at all: ask for the offline status and listen.
  Connection& c = LocalSlot(m_nSlot);
  if (!TryEnterCriticalSection(&c.writeLock)) return;   // output is going out: ask next pass
  DWORD errors = 0;
  COMSTAT st;
  std::memset(&st, 0, sizeof st);
  ClearCommError(m_hPort, &errors, &st);
  EnterCriticalSection(&c.ioLock);
  c.replies.Expect(ReplyOwner::StatusThread, GetTickCount());
  LeaveCriticalSection(&c.ioLock);
  const int sent = RawWrite(kOfflineStatus, sizeof kOfflineStatus);
  if (!sent) {
    EnterCriticalSection(&c.ioLock);
    c.replies.Withdraw();
    LeaveCriticalSection(&c.ioLock);
  }
  LeaveCriticalSection(&c.writeLock);

  // Long enough for the output still queued in front of the request to go out first.
  DWORD window = ReplyDeadlineMs(m_nBaud, sizeof kOfflineStatus, 1, st.cbOutQue);
  if (window < 200) window = 200;
  const DWORD asked = GetTickCount();
  int total = 0;
  bool answered = false;
  while (sent && !answered && !m_bStop && GetTickCount() - asked < window) {
    Sleep(10);
    EnterCriticalSection(&c.ioLock);
    uint8_t buf[256];
    const int n = RawRead(buf, sizeof buf);
    answered = DecodeIncoming(buf, n);
    LeaveCriticalSection(&c.ioLock);
    total += n;
  }
  if (m_bStop) return;
  if (total > 0) {
    m_bPowerOff = 0;
    if (*passCounter > 5) {
      OutputDebugStringA("Power ON");
      *passCounter = 0;
    }
  } else {
    if (m_pPrinter != nullptr) PortClearDownloadMarks(m_pPrinter);
    m_bPowerOff = 1;
    if (*passCounter > 5) {
      OutputDebugStringA("Power OFF");
      *passCounter = 0;
    }
  }
  m_bOffline = 1;
}
