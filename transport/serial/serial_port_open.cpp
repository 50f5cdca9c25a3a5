// Construction, opening, joining and leaving a COM port.
#include <cstring>

#include "transport/serial/line_settings.h"
#include "transport/serial/port_table.h"
#include "transport/serial/serial_port.h"

using namespace serial;

namespace {

bool StartTimeOf(HANDLE process, FILETIME* start) {
  FILETIME exited, kernel, user;
  return GetProcessTimes(process, start, &exited, &kernel, &user) != 0;
}

// The process that opened the slot's port still runs: its id names a live process that started
// when the owner did (a process that took over the id of an ended owner holds nothing).
bool SlotOwnerAlive(int slot) {
  const SharedComPortTable& t = Shared();
  const DWORD pid = static_cast<DWORD>(t.ownerPid[slot]);
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (h == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  FILETIME start;
  if (alive && StartTimeOf(h, &start))
    alive = static_cast<LONG>(start.dwLowDateTime) == t.ownerStartLow[slot] &&
            static_cast<LONG>(start.dwHighDateTime) == t.ownerStartHigh[slot];
  CloseHandle(h);
  return alive;
}

volatile LONG* SideMark(int slot, bool drawerSide) {
  SharedComPortTable& t = Shared();
  return drawerSide ? &t.drawerInUse[slot] : &t.printerInUse[slot];
}

void FreeSharedSlot(int slot) {
  SharedComPortTable& t = Shared();
  InterlockedExchange(&t.printerInUse[slot], 0);
  InterlockedExchange(&t.drawerInUse[slot], 0);
  InterlockedExchange(&t.ownerPid[slot], 0);
  InterlockedExchange(&t.ownerStartLow[slot], 0);
  InterlockedExchange(&t.ownerStartHigh[slot], 0);
  InterlockedExchange(&t.comNumber[slot], 0);   // last: the slot is free from here on
}

// Opens and sets up the line; INVALID_HANDLE_VALUE on failure, with nothing left open.
HANDLE OpenLine(const std::string& name, unsigned long baud, int parity, int stop) {
  HANDLE h = CreateFileA(OpenPathOf(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  SetupComm(h, 1024, 1024);
  // Nothing of ours is in flight yet: whatever is queued is left over from before.
  PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);

  COMMTIMEOUTS to;
  std::memset(&to, 0, sizeof to);
  GetCommTimeouts(h, &to);
  to.ReadIntervalTimeout = 50;
  to.ReadTotalTimeoutMultiplier = 0;
  to.ReadTotalTimeoutConstant = 100;
  to.WriteTotalTimeoutMultiplier = WriteMultiplierMs(baud);
  to.WriteTotalTimeoutConstant = 0;
  SetCommTimeouts(h, &to);

  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  GetCommState(h, &dcb);
  dcb.BaudRate = baud;
  dcb.ByteSize = 8;
  dcb.Parity = parity == 0 ? NOPARITY : parity == 1 ? EVENPARITY : ODDPARITY;
  dcb.fParity = parity == 0 ? FALSE : TRUE;
  dcb.StopBits = stop == 2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  SetCommState(h, &dcb);
  return h;
}

}  // namespace

CSerialPort::CSerialPort()
    : m_bOpen(0), m_DrawerState(0), m_nClaimTimeout(0), m_hPort(nullptr), m_bCoverOpen(0),
      m_bError(0), m_bOffline(0), m_bPaperEnd(0), m_hThreadExit(nullptr),
      m_pStatusThread(nullptr), m_bStop(0), m_bFastPoll(0), m_pPrinter(nullptr),
      m_pDrawer(nullptr), m_pNextShare(nullptr), m_bSlotOwner(0), m_nStatusBytes(0),
      m_nDrawerClose(0), m_bDrawerQueryBusy(0), m_bThreadStarted(0), m_bCtsOffAtClaim(0),
      m_bHoldStatusRead(0), m_bPowerOff(0), m_nSlot(-1), m_bSideMarked(0), m_nBaud(0),
      m_dwStatusThreadId(0), m_bStatusThreadRunning(0), m_nPendingDrawer(-1), m_nCarry(0),
      m_nWritesRunning(0), m_dwLastWriteEnd(0) {
  std::memset(&m_ReadOverlapped, 0, sizeof m_ReadOverlapped);
  std::memset(m_StatusBuffer, 0, sizeof m_StatusBuffer);
  std::memset(m_Carry, 0, sizeof m_Carry);
}

// A port object that goes while still open would leave its status thread running on freed
// memory and its share of the port counted: leave the port first.
CSerialPort::~CSerialPort() { ClosePort(); }

bool CSerialPort::IsDrawerSide() const { return m_strDeviceName.compare(0, 8, "Standard") == 0; }

bool CSerialPort::IsThermal() const {
  return m_strDeviceName.compare(0, 7, "Thermal") == 0 ||
         m_strDeviceName.compare(0, 22, "RecPrinter.POSPrinter.") == 0;
}

void CSerialPort::ReleaseSideMark() {
  if (!m_bSideMarked || m_nSlot < 0) return;
  InterlockedExchange(SideMark(m_nSlot, IsDrawerSide()), 0);
  m_bSideMarked = 0;
}

int CSerialPort::InitPort(const char* name, int baudCode, int parity, int stop) {
  if (m_bOpen) return 1;
  const std::string portName = name ? name : "";
  const unsigned long baud = BaudFromCode(baudCode);
  if (baud == 0 || !ParityCodeValid(parity) || !StopCodeValid(stop)) return 0;
  const int com = ComNumberOf(portName);
  const LONG key = com > 0 ? com : -1;
  const bool drawerSide = IsDrawerSide();
  const LONG pid = static_cast<LONG>(GetCurrentProcessId());
  SharedComPortTable& shared = Shared();

  LockTable();
  int slot = -1;
  bool join = false;
  for (int s = 0; s < kSlots && com > 0; ++s) {
    if (shared.comNumber[s] != key) continue;
    const LONG owner = shared.ownerPid[s];
    Connection& local = LocalSlot(s);
    if (owner == pid && local.hPort != nullptr) {
      slot = s;
      join = true;
      break;
    }
    if (owner != pid && owner != 0 && SlotOwnerAlive(s)) {
      UnlockTable();   // another process holds this port: never joined
      return 0;
    }
    FreeSharedSlot(s);   // left behind by a process that is gone
  }

  if (join) {
    if (InterlockedCompareExchange(SideMark(slot, drawerSide), 1, 0) != 0) {
      UnlockTable();   // a service object of this side holds the port already
      return 0;
    }
    Connection& c = LocalSlot(slot);
    EnterCriticalSection(&c.ioLock);
    ++c.users;
    if (drawerSide) c.drawerPort = this; else c.printerPort = this;
    // Both port objects see both service objects.
    CPOSPrinter* printer = c.printerPort ? c.printerPort->m_pPrinter : nullptr;
    CCashDrawer* drawer = c.drawerPort ? c.drawerPort->m_pDrawer : nullptr;
    for (CSerialPort* p : {c.printerPort, c.drawerPort}) {
      if (!p) continue;
      p->m_pPrinter = printer;
      p->m_pDrawer = drawer;
    }
    m_pNextShare = c.owner->m_pNextShare;
    c.owner->m_pNextShare = this;
    m_bSlotOwner = 0;
    m_hPort = c.hPort;
    m_nBaud = c.baud;
    LeaveCriticalSection(&c.ioLock);
  } else {
    for (int s = 0; s < kSlots && slot < 0; ++s)
      if (InterlockedCompareExchange(&shared.comNumber[s], key, 0) == 0) slot = s;
    if (slot < 0) {
      UnlockTable();   // four ports open already
      return 0;
    }
    FILETIME start = {0, 0};
    StartTimeOf(GetCurrentProcess(), &start);
    InterlockedExchange(&shared.ownerStartLow[slot], static_cast<LONG>(start.dwLowDateTime));
    InterlockedExchange(&shared.ownerStartHigh[slot], static_cast<LONG>(start.dwHighDateTime));
    InterlockedExchange(&shared.ownerPid[slot], pid);
    InterlockedExchange(SideMark(slot, drawerSide), 1);
    const HANDLE h = OpenLine(portName, baud, parity, stop);
    if (h == INVALID_HANDLE_VALUE) {
      FreeSharedSlot(slot);
      m_hPort = nullptr;
      UnlockTable();
      return 0;
    }
    Connection& c = LocalSlot(slot);
    EnterCriticalSection(&c.ioLock);
    c.hPort = h;
    c.users = 1;
    c.baud = baud;
    c.owner = this;
    c.printerPort = drawerSide ? nullptr : this;
    c.drawerPort = drawerSide ? this : nullptr;
    c.replies.Reset();
    LeaveCriticalSection(&c.ioLock);
    m_hPort = h;
    m_nBaud = baud;
    m_pNextShare = this;
    m_bSlotOwner = 1;
  }

  m_nSlot = slot;
  m_bSideMarked = 1;
  std::memset(&m_ReadOverlapped, 0, sizeof m_ReadOverlapped);
  m_ReadOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_nCarry = 0;
  m_nPendingDrawer = -1;
  m_bOpen = 1;
  UnlockTable();
  return 1;
}

void CSerialPort::ClosePort() {
  if (!m_bOpen) return;
  // The status thread ends at its next pass boundary; wait for it outside the table lock.
  if (m_pStatusThread != nullptr) {
    m_bStop = 1;
    WaitForSingleObject(m_pStatusThread, INFINITE);
    CloseHandle(m_pStatusThread);
    m_pStatusThread = nullptr;
    if (m_hThreadExit) CloseHandle(m_hThreadExit);
    m_hThreadExit = nullptr;
  }

  LockTable();
  m_bOpen = 0;
  Connection& c = LocalSlot(m_nSlot);
  // The last user closes the handle: no write may still be running on it.
  const bool last = c.users == 1;
  if (last) EnterCriticalSection(&c.writeLock);
  EnterCriticalSection(&c.ioLock);
  const bool drawerSide = IsDrawerSide();
  if (drawerSide && c.drawerPort == this) c.drawerPort = nullptr;
  if (!drawerSide && c.printerPort == this) c.printerPort = nullptr;
  CSerialPort* other = c.printerPort ? c.printerPort : c.drawerPort;
  if (other) {
    // The other side forgets this side's service object and keeps the port.
    if (drawerSide) other->m_pDrawer = nullptr; else other->m_pPrinter = nullptr;
    if (c.owner == this) {
      c.owner = other;
      other->m_bSlotOwner = 1;
    }
    other->m_pNextShare = other;
  }
  m_pPrinter = nullptr;
  m_pDrawer = nullptr;
  m_pNextShare = nullptr;
  m_bSlotOwner = 0;
  ReleaseSideMark();
  --c.users;
  if (last) {
    CloseHandle(c.hPort);
    c.hPort = nullptr;
    c.owner = nullptr;
    c.replies.Reset();
  }
  LeaveCriticalSection(&c.ioLock);
  if (last) LeaveCriticalSection(&c.writeLock);
  if (last) FreeSharedSlot(m_nSlot);
  if (m_ReadOverlapped.hEvent) CloseHandle(m_ReadOverlapped.hEvent);
  m_ReadOverlapped.hEvent = nullptr;
  m_hPort = nullptr;
  m_nSlot = -1;
  UnlockTable();
}

bool CSerialPort::VisitSharingPrinter(PrinterVisit visit, void* context) {
  LockTable();
  CSerialPort* printerPort = m_bOpen && m_nSlot >= 0 ? LocalSlot(m_nSlot).printerPort : nullptr;
  CPOSPrinter* printer = printerPort && printerPort != this ? printerPort->m_pPrinter : nullptr;
  if (printer != nullptr) visit(printerPort, printer, context);
  UnlockTable();
  return printer != nullptr;
}
