#pragma once
// CPort: construction, joining or opening a connection, leaving it, and the sharing-printer
// view. Included by each transport's one instantiation of the port.
#include <cstring>

#include "transport/port/connection.h"
#include "transport/port/write_whole.h"
#include "transport/port/port.h"
#include "transport/protocol/device_model.h"

template <class Line>
CPort<Line>::CPort()
    : m_DrawerState(0),
      m_bError(0),
      m_bCoverOpen(0),
      m_bPaperEnd(0),
      m_bOffline(0),
      m_bPowerOff(0),
      m_bFastPoll(0),
      m_pPrinter(nullptr),
      m_pDrawer(nullptr),
      m_nDrawerClose(0),
      m_bDrawerQueryBusy(0),
      m_bHoldStatusRead(0),
      m_bWriting(0),
      m_bOpen(0),
      m_nSlot(-1),
      m_bSideMarked(0),
      m_nClaimTimeout(0),
      m_pStatusThread(nullptr),
      m_bStop(0),
      m_bThreadStarted(0),
      m_bStatusThreadRunning(0),
      m_nPassesDone(0),
      m_dwStatusThreadId(0),
      m_nPendingDrawer(-1),
      m_nCarry(0),
      m_nWritesRunning(0),
      m_dwLastWriteEnd(0),
      m_nOwnReply(0),
      m_nPassReadBytes(0),
      m_dwPassReadMs(0) {
  std::memset(m_Carry, 0, sizeof m_Carry);
}

template <class Line>
CPort<Line>::~CPort() {
  ClosePort();
  if (m_hStatusChanged != nullptr) CloseHandle(m_hStatusChanged);
}

template <class Line>
typename CPort<Line>::Conn& CPort<Line>::Slot() const {
  return ports::LocalConnection<Line>(m_nSlot);
}

template <class Line>
bool CPort<Line>::IsDrawerSide() const {
  return escpos::IsDrawerSide(m_strDeviceName);
}

template <class Line>
bool CPort<Line>::IsThermal() const {
  return escpos::IsThermal(m_strDeviceName);
}

template <class Line>
void CPort<Line>::ReleaseSideMark() {
  if (!m_bSideMarked || m_nSlot < 0) return;
  InterlockedExchange(ports::SideMark(ports::TableOf<Line>(), m_nSlot, IsDrawerSide()), 0);
  m_bSideMarked = 0;
}

template <class Line>
int CPort<Line>::InitPort(const PortAddress& address) {
  if (m_bOpen) return 1;
  std::string key;
  if (!Line::KeyOf(address, &key) || key.empty() || key.size() >= ports::kKeyChars) return 0;
  const bool drawerSide = IsDrawerSide();
  const LONG pid = static_cast<LONG>(GetCurrentProcessId());
  ports::SharedTable& table = ports::TableOf<Line>();

  ports::LockTable();
  int slot = -1;
  bool join = false;
  for (int s = 0; s < ports::kSlots; ++s) {
    if (table.state[s] != 2 || std::strcmp(table.key[s], key.c_str()) != 0) continue;
    if (table.ownerPid[s] == pid && ports::LocalConnection<Line>(s).open) {
      slot = s;
      join = true;
      break;
    }
    if (table.ownerPid[s] != pid && ports::SlotOwnerAlive(table, s)) {
      // Another process holds this connection: never joined. Unless this side is held there
      // already, the line hears of an attempt to open it that failed, as the device's exclusive
      // open would have.
      const bool sideHeld = *ports::SideMark(table, s, drawerSide) != 0;
      ports::UnlockTable();
      if (!sideHeld) {
        Conn& c = ports::LocalConnection<Line>(s);
        ports::Tell(c.line, ports::PortEvent::InitStart, 0, address.name.c_str());
        ports::Tell(c.line, ports::PortEvent::OpenFailed);
      }
      return 0;
    }
    ports::FreeSlot(table, s);  // left behind by a process that is gone
  }

  if (join) {
    if (InterlockedCompareExchange(ports::SideMark(table, slot, drawerSide), 1, 0) != 0) {
      ports::UnlockTable();  // a service object of this side holds the connection already
      return 0;
    }
    Conn& c = ports::LocalConnection<Line>(slot);
    ports::Tell(c.line, ports::PortEvent::InitStart, c.users, address.name.c_str());
    InterlockedIncrement(&table.openCount[slot]);
    EnterCriticalSection(&c.ioLock);
    ++c.users;
    if (drawerSide) c.drawerPort = this;
    else c.printerPort = this;
    // Both port objects see both service objects.
    CPOSPrinter* printer = c.printerPort ? c.printerPort->m_pPrinter.load() : nullptr;
    CCashDrawer* drawer = c.drawerPort ? c.drawerPort->m_pDrawer.load() : nullptr;
    for (CPort* p : {c.printerPort, c.drawerPort}) {
      if (!p) continue;
      p->m_pPrinter = printer;
      p->m_pDrawer = drawer;
    }
    ports::Tell(c.line, ports::PortEvent::Joined, c.users);
    LeaveCriticalSection(&c.ioLock);
  } else {
    slot = ports::TakeSlot(table, key.c_str());
    if (slot < 0) {
      // Every slot is taken: those of processes that are gone are free again.
      for (int s = 0; s < ports::kSlots; ++s)
        if (table.state[s] == 2 && table.ownerPid[s] != pid && !ports::SlotOwnerAlive(table, s))
          ports::FreeSlot(table, s);
      slot = ports::TakeSlot(table, key.c_str());
    }
    if (slot < 0) {
      ports::UnlockTable();
      return 0;
    }
    InterlockedExchange(ports::SideMark(table, slot, drawerSide), 1);
    Conn& c = ports::LocalConnection<Line>(slot);
    ports::Tell(c.line, ports::PortEvent::InitStart, 0, address.name.c_str());
    c.owed.clear();  // a new connection owes nothing
    // An open follows a release that ended the printer's output: it starts as it always did.
    c.startClean = 0;
    if (!c.line.Open(address)) {
      ports::Tell(c.line, ports::PortEvent::OpenFailed);
      ports::FreeSlot(table, slot);
      ports::UnlockTable();
      return 0;
    }
    EnterCriticalSection(&c.ioLock);
    c.open = true;
    c.users = 1;
    c.printerPort = drawerSide ? nullptr : this;
    c.drawerPort = drawerSide ? this : nullptr;
    c.replies.Reset();
    InterlockedIncrement(&table.openCount[slot]);
    ports::Tell(c.line, ports::PortEvent::Opened, c.users);
    LeaveCriticalSection(&c.ioLock);
  }

  m_nSlot = slot;
  m_bSideMarked = 1;
  m_nCarry = 0;
  m_nPendingDrawer = -1;
  m_bClosing = 0;
  m_bOpen = 1;
  ports::UnlockTable();
  return 1;
}

template <class Line>
void CPort<Line>::ClosePort() {
  if (!m_bOpen) return;
  m_bClosing = 1;
  // The status thread ends at its next pass boundary; wait for it outside the table lock.
  if (m_pStatusThread != nullptr) {
    m_bStop = 1;
    m_StopPause.Stop();
    if (Traits::kCloseStopPauseMs != 0) Sleep(Traits::kCloseStopPauseMs);
    WaitForSingleObject(m_pStatusThread, INFINITE);
    CloseHandle(m_pStatusThread);
    m_pStatusThread = nullptr;
    ports::Tell(Slot().line, ports::PortEvent::StatusThreadJoined);
  }

  ports::LockTable();
  m_bOpen = 0;
  Conn& c = Slot();
  // The last user closes the line: no write may still be running on it.
  const bool last = c.users == 1;
  if (last) EnterCriticalSection(&c.writeLock);
  EnterCriticalSection(&c.ioLock);
  ports::Tell(c.line, ports::PortEvent::CloseStart, c.users);
  const bool drawerSide = IsDrawerSide();
  if (drawerSide && c.drawerPort == this) c.drawerPort = nullptr;
  if (!drawerSide && c.printerPort == this) c.printerPort = nullptr;
  CPort* other = c.printerPort ? c.printerPort : c.drawerPort;
  // The other side forgets this side's service object and keeps the connection.
  if (other) {
    if (drawerSide) other->m_pDrawer = nullptr;
    else other->m_pPrinter = nullptr;
  }
  m_pPrinter = nullptr;
  m_pDrawer = nullptr;
  ReleaseSideMark();
  --c.users;
  InterlockedDecrement(&ports::TableOf<Line>().openCount[m_nSlot]);
  ports::Tell(c.line, ports::PortEvent::Closed, c.users);
  if (last) {
    c.line.Close();
    c.open = false;
    c.replies.Reset();
  }
  LeaveCriticalSection(&c.ioLock);
  if (last) LeaveCriticalSection(&c.writeLock);
  if (last) ports::FreeSlot(ports::TableOf<Line>(), m_nSlot);
  m_nSlot = -1;
  ports::UnlockTable();
}

template <class Line>
bool CPort<Line>::VisitSharingPrinter(PrinterVisit visit, void* context) {
  ports::LockTable();
  CPort* printerPort = m_bOpen && m_nSlot >= 0 ? Slot().printerPort : nullptr;
  SharingPrinterView view;
  view.printer = printerPort && printerPort != this ? printerPort->m_pPrinter.load() : nullptr;
  if (view.printer != nullptr) {
    view.statusKnown = printerPort->StatusKnown();
    view.rawDrawerState = printerPort->m_DrawerState;
    view.error = printerPort->m_bError;
    view.writeRunning = printerPort->m_nWritesRunning != 0;
    view.lastWriteEndTick = printerPort->m_dwLastWriteEnd;
    view.thermal = printerPort->IsThermal();
    view.outputBusy = PortPrinterBusy(view.printer) != 0;
    view.lastOutputTick = PortPrinterLastWriteTick(view.printer);
    visit(view, context);
  }
  ports::UnlockTable();
  return view.printer != nullptr;
}
