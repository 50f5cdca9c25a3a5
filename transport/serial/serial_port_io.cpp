// Reading, writing and the status queries.
#include <cstring>

#include "transport/protocol/drawer_sensor.h"
#include "transport/protocol/status_bytes.h"
#include "transport/protocol/status_read.h"
#include "transport/serial/line_settings.h"
#include "transport/serial/port_table.h"
#include "transport/serial/serial_port.h"

using namespace serial;

namespace {
const uint8_t kDrawerQuery[3] = {0x10, 0x04, 0x01};
constexpr DWORD kWriteChunkWaitMs = 1000;
// Output allowed ahead of the line: the transmit queue asked for at open.
constexpr unsigned long long kBytesAhead = 1024;
constexpr long kWriteChunk = 64;
constexpr int kPrinterTookOver = -1;

// A write that is one real-time status request, answered by one byte.
bool IsStatusRequest(const uint8_t* p, long n) {
  return n == 3 && p[0] == escpos::kDle && p[1] == escpos::kEot && p[2] >= 1 && p[2] <= 4;
}
}  // namespace

bool CSerialPort::LineCtsOn(bool* known) const {
  DWORD lines = 0;
  const bool ok = m_hPort != nullptr && GetCommModemStatus(m_hPort, &lines);
  if (known) *known = ok;
  return ok && (lines & MS_CTS_ON) != 0;
}

int CSerialPort::RawRead(void* buffer, unsigned long maximum) {
  if (!m_bOpen || m_hPort == nullptr || buffer == nullptr || maximum == 0) return 0;
  DWORD errors = 0;
  COMSTAT st;
  std::memset(&st, 0, sizeof st);
  if (!ClearCommError(m_hPort, &errors, &st) || st.cbInQue == 0) return 0;
  // Take what is queued, no more, so the read never waits for bytes that are not there.
  const DWORD want = st.cbInQue < maximum ? st.cbInQue : maximum;
  m_ReadOverlapped.Offset = m_ReadOverlapped.OffsetHigh = 0;
  ResetEvent(m_ReadOverlapped.hEvent);
  DWORD got = 0;
  if (ReadFile(m_hPort, buffer, want, &got, &m_ReadOverlapped)) return static_cast<int>(got);
  if (GetLastError() != ERROR_IO_PENDING) {
    ClearCommError(m_hPort, &errors, &st);
    return 0;
  }
  // A read ended by the line's timeouts may report failure with a short count; the count holds.
  got = 0;
  GetOverlappedResult(m_hPort, &m_ReadOverlapped, &got, TRUE);
  return static_cast<int>(got);
}

int CSerialPort::Read(void* buffer, unsigned long maximum) {
  const int slot = m_nSlot;
  if (!m_bOpen || slot < 0 || buffer == nullptr || maximum == 0) return 0;
  Connection& c = LocalSlot(slot);
  EnterCriticalSection(&c.ioLock);
  CSerialPort* reader = c.printerPort;
  const bool statusThreadReads = reader && reader->m_bStatusThreadRunning &&
                                 GetCurrentThreadId() != reader->m_dwStatusThreadId;
  int n = 0;
  if (!statusThreadReads) {
    n = RawRead(buffer, maximum);
  } else {
    // The status thread owns the stream: blocks and its own replies go to it, and this caller
    // gets the replies to its own requests, also those the status thread has read meanwhile.
    uint8_t raw[256];
    const int got = RawRead(raw, sizeof raw);
    if (got > 0) reader->DecodeIncoming(raw, got);
    const int cap = maximum < 256 ? static_cast<int>(maximum) : 256;
    n = c.replies.TakeMail(static_cast<uint8_t*>(buffer), cap);
  }
  LeaveCriticalSection(&c.ioLock);
  return n;
}

// Waits for a pending write. It fails when the printer took nothing for kWriteChunkWaitMs:
// while the output queue keeps shrinking the printer is reading, however slowly, and a driver
// that holds much more than one chunk may need longer than that to make room for it.
bool CSerialPort::AwaitWrite(HANDLE done) {
  DWORD lastProgress = GetTickCount();
  DWORD lastQueued = MAXDWORD;
  for (;;) {
    if (WaitForSingleObject(done, 50) == WAIT_OBJECT_0) return true;
    DWORD errors = 0;
    COMSTAT st;
    std::memset(&st, 0, sizeof st);
    const DWORD now = GetTickCount();
    const BOOL got = ClearCommError(m_hPort, &errors, &st);
    if (got && st.cbOutQue < lastQueued) {
      if (lastQueued != MAXDWORD) lastProgress = now;
      lastQueued = st.cbOutQue;
    } else if (st.cbOutQue > lastQueued) {
      lastQueued = st.cbOutQue;
    }
    if (now - lastProgress >= kWriteChunkWaitMs) return false;
  }
}

// Keeps the output at most kBytesAhead ahead of what the line can have sent at its speed. A
// real port never runs further ahead than its queue; a driver with a much larger buffer (a
// pseudo-terminal) would otherwise take in a whole job at once and then make one chunk wait
// for all of it to drain, which looks like a stalled printer.
void CSerialPort::PaceForLine(DWORD chunk) {
  Connection& c = LocalSlot(m_nSlot);
  const unsigned long long baud = m_nBaud ? m_nBaud : 9600;
  const unsigned long long now = GetTickCount64() * 1000ull;
  if (c.wireFreeAtUs < now) c.wireFreeAtUs = now;
  const unsigned long long allowedUs = (kBytesAhead - chunk) * 10ull * 1000000ull / baud;
  const unsigned long long aheadUs = c.wireFreeAtUs - now;
  if (aheadUs > allowedUs) Sleep(static_cast<DWORD>((aheadUs - allowedUs + 999) / 1000));
}

int CSerialPort::RawWrite(const uint8_t* data, long length) {
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (ev == nullptr) return 0;
  int ok = 1;
  while (length > 0) {
    const DWORD chunk = static_cast<DWORD>(length < kWriteChunk ? length : kWriteChunk);
    PaceForLine(chunk);
    OVERLAPPED ov;
    std::memset(&ov, 0, sizeof ov);
    ov.hEvent = ev;
    ResetEvent(ev);
    DWORD done = 0;
    if (!WriteFile(m_hPort, data, chunk, &done, &ov)) {
      if (GetLastError() != ERROR_IO_PENDING) {
        ok = 0;
        break;
      }
      if (!AwaitWrite(ev)) {
        // The write must be over before `ov` goes out of scope.
        CancelIo(m_hPort);
        GetOverlappedResult(m_hPort, &ov, &done, TRUE);
        ok = 0;
        break;
      }
      if (!GetOverlappedResult(m_hPort, &ov, &done, FALSE)) {
        ok = 0;
        break;
      }
    }
    if (done == 0) {
      ok = 0;
      break;
    }
    data += done;
    length -= static_cast<long>(done);
    Connection& c = LocalSlot(m_nSlot);
    c.wireFreeAtUs += done * 10ull * 1000000ull / (m_nBaud ? m_nBaud : 9600);
  }
  // A failed write leaves no half command queued to reach the printer later. The input side is
  // left alone: it holds other callers' replies.
  if (!ok) PurgeComm(m_hPort, PURGE_TXABORT | PURGE_TXCLEAR);
  CloseHandle(ev);
  return ok;
}

int CSerialPort::Write(const void* data, long length) {
  if (!m_bOpen || m_hPort == nullptr) return 0;
  if (m_strDeviceName.compare(0, 8, "DotPrint") == 0) {
    DWORD lines = 0;
    // An impact printer drops DSR while it cannot take data. A line state that cannot be read
    // says nothing, and does not stop the write.
    if (GetCommModemStatus(m_hPort, &lines) && !(lines & MS_DSR_ON)) {
      m_bOffline = 1;
      return 0;
    }
  }
  if (length <= 0 || data == nullptr) return 0;
  const int slot = m_nSlot;
  if (slot < 0) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  Connection& c = LocalSlot(slot);
  const bool printerSide = !IsDrawerSide();
  if (printerSide) InterlockedIncrement(&m_nWritesRunning);
  EnterCriticalSection(&c.writeLock);
  const bool request = IsStatusRequest(bytes, length);
  if (request) {
    EnterCriticalSection(&c.ioLock);
    c.replies.Expect(serial::ReplyOwner::Caller, GetTickCount());
    LeaveCriticalSection(&c.ioLock);
  }
  const int ok = RawWrite(bytes, length);
  if (request && !ok) {
    EnterCriticalSection(&c.ioLock);
    c.replies.Withdraw();
    LeaveCriticalSection(&c.ioLock);
  }
  LeaveCriticalSection(&c.writeLock);
  if (printerSide) {
    m_dwLastWriteEnd = GetTickCount();
    InterlockedDecrement(&m_nWritesRunning);
  }
  return ok;
}

int CSerialPort::DrawerStatusFromReply(uint8_t reply) const {
  const int level = m_pDrawer ? PortDrawerOpenLevel(m_pDrawer) : 0;
  return escpos::DrawerOpenFromReply(reply, level, m_DrawerState);
}

int CSerialPort::DrawerStatusFromRead(const uint8_t* bytes, int count) const {
  // The last DLE EOT reply read; a read without one ends in the byte that counts.
  for (int i = count - 1; i >= 0; --i)
    if (escpos::IsStatusReplyByte(bytes[i])) return DrawerStatusFromReply(bytes[i]);
  return DrawerStatusFromReply(bytes[count - 1]);
}

// Asks for the drawer sensor until it answers or `limitMs` is over: 0 answered, 106 not, and
// kPrinterTookOver when a printer of this process joined the port meanwhile: from then on its
// claim and its status thread read the port, and a query of the drawer's would take their bytes.
// Each request waits for its reply as long as the line needs before it is sent again, and a
// request sent again is answered twice: the query takes both replies, so that the second is
// not left to be read as the answer to the next query.
int CSerialPort::QueryDrawerSensor(DWORD limitMs, int* state) {
  const bool waitWhileBusy = state == nullptr;
  const DWORD start = GetTickCount();
  int sent = 0, answered = 0;
  uint8_t last = 0;
  for (;;) {
    if (m_pPrinter != nullptr) return kPrinterTookOver;
    if (GetTickCount() - start > limitMs) break;
    if (waitWhileBusy && (m_pDrawer == nullptr || m_bDrawerQueryBusy)) {
      Sleep(10);
      continue;
    }
    if (m_nDrawerClose == 0) {
      m_DrawerState = 0;
      if (state) *state = 0;
      return 0;
    }
    if (!Write(kDrawerQuery, sizeof kDrawerQuery)) {
      Sleep(10);
      continue;
    }
    ++sent;
    const DWORD deadline = ReplyDeadlineMs(m_nBaud, sizeof kDrawerQuery, 1);
    const DWORD asked = GetTickCount();
    do {
      Sleep(10);
      if (m_pPrinter != nullptr) return kPrinterTookOver;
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
  return 0;
}

int CSerialPort::FinishStatus(int code) {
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

int CSerialPort::GetStatus() {
  if (IsDrawerSide()) {
    const int r = QueryDrawerSensor(500, nullptr);
    // Not a fault of the line: the caller reads the state from the printer side from now on.
    if (r == kPrinterTookOver) return 106;
    return FinishStatus(r);
  }
  if (m_bCoverOpen) return FinishStatus(201);
  if (m_bPaperEnd) return FinishStatus(203);
  if (m_bPowerOff) return FinishStatus(2004);
  return FinishStatus(0);
}

int CSerialPort::DrawerStatus() {
  if (m_pPrinter != nullptr) return m_DrawerState;
  int state = 0;
  if (m_nDrawerClose == 0) {
    m_DrawerState = 0;
    return 0;
  }
  const int r = QueryDrawerSensor(1000, &state);
  if (r == kPrinterTookOver) return 106;
  if (r != 0) {
    m_bError = 1;
    return 106;
  }
  return state;
}
